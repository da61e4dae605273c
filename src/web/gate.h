#pragma once
// The session gate that every request passes before the route table, and the checks that
// run before a request body is read (whether another site sent it, its size).
#include <cstddef>
#include <functional>
#include <optional>

#include <httplib.h>

#include "web/router.h"

namespace vorn::web {

using HttpHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Static files, uploads, "/login" and the configured endpoints under "/api/" pass
// straight; every other request needs a valid session cookie, whose login it carries to
// the route table, or is sent to "/login".
HttpHandler Middleware(const Router& next);

// Largest request body accepted (uploads included); a larger one is answered 413 and
// never held in memory.
inline constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

// Refuses with 403 a state-changing request through the session cookie that the browser
// says comes from another site (Origin or Sec-Fetch-Site). Returns true when it answered.
bool RefuseCrossSite(const httplib::Request& request, httplib::Response& response);

// A refusal made before any handler ran: JSON {"error": text} under "/api/" (whose
// callers read JSON), plain text elsewhere.
void WriteStatus(const httplib::Request& request, httplib::Response& response, int status, const std::string& text);

// The request with its body read through `reader`: the body, the fields of a url-encoded
// form added to the parameters, the parts of a multipart form as files. A body above
// kMaxBodyBytes is read to its end without being kept and answered 413; an unreadable one
// 400. Nothing (and the answer written) on failure.
std::optional<httplib::Request> ReadBody(const httplib::Request& request, const httplib::ContentReader& reader,
                                         httplib::Response& response);

}  // namespace vorn::web
