/*
 * Parses the Cookie request headers for one cookie name and writes the session cookie's Set-Cookie
 * header, either setting it for one day or expiring it at once.
 */
#include "web/cookies.h"

#include <string_view>

#include "web/sessions.h"

namespace vorn::web {
namespace {

// Strips only spaces and tabs from both ends, which are the padding allowed around cookie pairs.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string ReadCookie(const httplib::Request& request, const std::string& name) {
  size_t count = request.get_header_value_count("Cookie");
  // Every Cookie header is scanned in order and the first pair whose trimmed name matches exactly
  // wins; a pair without "=" is skipped.
  for (size_t i = 0; i < count; ++i) {
    std::string header = request.get_header_value("Cookie", i);
    std::string_view rest = header;
    while (!rest.empty()) {
      size_t semi = rest.find(';');
      std::string_view pair = Trim(rest.substr(0, semi));
      // Once no ";" is left, the rest becomes empty, so this pair is the last one examined.
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      size_t eq = pair.find('=');
      if (eq == std::string_view::npos || Trim(pair.substr(0, eq)) != name) continue;
      std::string_view value = Trim(pair.substr(eq + 1));
      // A value of at least two characters wrapped in double quotes loses them, so ' "x y" ' gives
      // x y, while a lone quote stays as it is.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
  }
  return {};
}

void SetSessionCookie(httplib::Response& response, const std::string& id) {
  response.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + id +
                                        "; Path=/; Max-Age=86400; HttpOnly; SameSite=Lax");
}

void ClearSessionCookie(httplib::Response& response, bool http_only) {
  // An empty value with Max-Age=0 makes the browser drop the cookie; the Path matches the "/" used
  // when setting it.
  std::string cookie = std::string(kSessionCookie) + "=; Path=/; Max-Age=0";
  if (http_only) cookie += "; HttpOnly";
  response.set_header("Set-Cookie", cookie);
}

}  // namespace vorn::web
