#include "web/gate.h"

#include <iterator>
#include <string_view>

#include "core/log.h"
#include "web/cookies.h"
#include "web/sessions.h"

namespace vorn::web {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool PassesWithoutSession(const std::string& path) {
  if (StartsWith(path, "/static/") || StartsWith(path, "/uploads/") || path == "/login") return true;
  return StartsWith(path, "/api/") && path != "/api/autocomplete" && path != "/api/v1/upload";
}

// Requests that change state through the session cookie: every unsafe method on a path
// that the gate guards, and the delete links.
bool ChangesStateThroughSession(const httplib::Request& request) {
  if (PassesWithoutSession(request.path)) return false;
  const std::string& m = request.method;
  if (m != "GET" && m != "HEAD" && m != "OPTIONS") return true;
  return StartsWith(request.path, "/delete/");
}

// True when the browser says the request was made by a page of another origin. Clients
// that send neither header (scripts, command-line tools) are not browsers and pass.
bool FromAnotherSite(const httplib::Request& request) {
  std::string site = request.get_header_value("Sec-Fetch-Site");
  if (!site.empty()) return site == "cross-site" || site == "same-site";
  if (!request.has_header("Origin")) return false;
  std::string origin = request.get_header_value("Origin");
  std::string host = request.get_header_value("Host");
  return host.empty() || origin != "http://" + host;
}

}  // namespace

bool RefuseCrossSite(const httplib::Request& request, httplib::Response& response) {
  if (!ChangesStateThroughSession(request) || !FromAnotherSite(request)) return false;
  LogPlain("MIDDLEWARE", "Блок " + request.path + ": запрос с другого сайта отклонён");
  WriteText(response, 403, "Запрос с другого сайта отклонён");
  return true;
}

std::optional<httplib::Request> ReadBody(const httplib::Request& request, const httplib::ContentReader& reader,
                                         httplib::Response& response) {
  httplib::Request full = request;
  size_t total = 0;
  // Past the limit the rest is still read, so the connection stays in step, but dropped.
  auto within = [&total](size_t n) { return (total += n) <= kMaxBodyBytes; };
  bool read;
  if (request.is_multipart_form_data()) {
    std::string current;
    read = reader(
        [&](const httplib::MultipartFormData& part) {
          current = part.name;
          full.files.emplace(part.name, part);
          return true;
        },
        [&](const char* data, size_t n) {
          if (within(n)) {
            auto last = full.files.equal_range(current);
            if (last.first != last.second) std::prev(last.second)->second.content.append(data, n);
          }
          return true;
        });
  } else {
    read = reader([&](const char* data, size_t n) {
      if (within(n)) full.body.append(data, n);
      return true;
    });
  }
  if (total > kMaxBodyBytes || response.status == 413) {
    WriteText(response, 413, "Слишком большой запрос: не более 16 МБ");
    return std::nullopt;
  }
  if (!read) {
    WriteText(response, 400, "Некорректный запрос");
    return std::nullopt;
  }
  if (request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
    httplib::detail::parse_query_text(full.body, full.params);
  return full;
}

HttpHandler Middleware(const Router& next) {
  return [&next](const httplib::Request& http, httplib::Response& response) {
    const std::string& path = http.path;
    if (PassesWithoutSession(path)) {
      next.ServeHTTP(WebRequest{http, ""}, response);
      return;
    }
    std::string id = ReadCookie(http, kSessionCookie);
    if (id.empty()) {
      LogPlain("MIDDLEWARE", "Блок " + path + ": Кука отсутствует. Редирект -> /login");
      response.set_redirect("/login", 303);
      return;
    }
    auto session = Sessions().GetSession(id);
    if (!session) {
      LogPlain("MIDDLEWARE", "Блок " + path + ": Сессия недействительна или просрочена. Редирект -> /login");
      ClearSessionCookie(response, false);
      response.set_redirect("/login", 303);
      return;
    }
    LogPlain("MIDDLEWARE", "Доступ разрешен: " + path + " (Пользователь: " + session->Login + ")");
    next.ServeHTTP(WebRequest{http, session->Login}, response);
  };
}

}  // namespace vorn::web
