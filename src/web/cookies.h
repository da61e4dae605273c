#pragma once
// The session cookie: reading it from a request and the three ways it is written.
#include <string>

#include <httplib.h>

namespace vorn::web {

// The value of the first cookie named `name`, or empty text.
std::string ReadCookie(const httplib::Request& request, const std::string& name);

// After a successful login: Path "/", HttpOnly, Max-Age 86400, SameSite=Lax.
void SetSessionCookie(httplib::Response& response, const std::string& id);
// Expires the cookie at once; `http_only` for the logout form.
void ClearSessionCookie(httplib::Response& response, bool http_only);

}  // namespace vorn::web
