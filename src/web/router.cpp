/*
 * Routes are stored in the order they are registered. match scans all of them and keeps the
 * longest pattern that matches. ServeHTTP first redirects a slashless path that only a prefix
 * route would take, then runs the matched handler, and turns any exception into a plain-text 500
 * answer.
 */
#include "web/router.h"

#include <exception>

#include "core/log.h"
#include "core/log_value.h"

namespace vorn::web {

void WriteText(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  // The server's standard headers add nosniff only when it is absent, so it is set here too.
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_content(text, "text/plain; charset=utf-8");
}

void NotFound(httplib::Response& response) { WriteText(response, 404, "404 page not found"); }

void Router::Handle(std::string route, PageHandler handler) {
  routes_.push_back(Route{std::move(route), std::move(handler)});
}

const Router::Route* Router::match(const std::string& path) const {
  const Route* best = nullptr;
  for (const auto& route : routes_) {
    const std::string& p = route.pattern;
    // A pattern ending in '/', such as "/list/", matches as a prefix; "/login" matches only
    // exactly.
    bool prefix = !p.empty() && p.back() == '/';
    bool hit = prefix ? path.compare(0, p.size(), p) == 0 : path == p;
    // The longest pattern wins, and on equal length the earlier one stays. "/api/autocomplete"
    // takes its own path, while "/api/autocomplete/x" goes to "/api/".
    if (hit && (!best || p.size() > best->pattern.size())) best = &route;
  }
  return best;
}

bool Router::redirectsToSlash(const std::string& path) const {
  bool exact = false, slashed = false;
  for (const auto& route : routes_) {
    if (route.pattern == path) exact = true;
    // "/print" with a route "/print/" and no exact "/print" route is redirected.
    if (route.pattern == path + "/") slashed = true;
  }
  return slashed && !exact;
}

void Router::ServeHTTP(const WebRequest& request, httplib::Response& response) const {
  const std::string& path = request.http.path;
  if (redirectsToSlash(path)) {
    // The raw (still escaped) target keeps the Location header ASCII.
    const std::string& raw = request.http.target;
    auto query = raw.find('?');
    // "/print?id=3" becomes "/print/?id=3", with the query kept after the added slash.
    std::string target = raw.substr(0, query) + "/";
    if (query != std::string::npos) target += raw.substr(query);
    response.set_redirect(target, 301);
    return;
  }
  const Route* route = match(path);
  if (!route) {
    NotFound(response);
    return;
  }
  try {
    route->handler(request, response);
  } catch (const std::exception& e) {
    // Clearing the headers keeps any set by the failed handler out of the 500 answer.
    response.headers.clear();
    LogPlain("Сервер", "Ошибка обработки запроса " + LogValue(path) + ": " + e.what());
    WriteText(response, 500, "Внутренняя ошибка сервера");
  } catch (...) {
    response.headers.clear();
    LogPlain("Сервер", "Ошибка обработки запроса " + LogValue(path));
    WriteText(response, 500, "Внутренняя ошибка сервера");
  }
}

}  // namespace vorn::web
