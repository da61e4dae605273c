#include "web/gate.h"

#include <iterator>
#include <string_view>

#include "core/json.h"
#include "core/log.h"
#include "core/log_value.h"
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
// that the gate guards, the delete links, and signing in and out (another site must not
// sign a browser out, nor into an account of its choosing).
bool ChangesStateThroughSession(const httplib::Request& request) {
  if (request.path == "/exit") return true;
  const std::string& m = request.method;
  bool unsafe = m != "GET" && m != "HEAD" && m != "OPTIONS";
  if (request.path == "/login") return unsafe;
  if (PassesWithoutSession(request.path)) return false;
  return unsafe || StartsWith(request.path, "/delete/");
}

// The scheme, host and port of an absolute address ("http://host:port"), or empty.
std::string OriginOf(const std::string& address) {
  size_t scheme = address.find("://");
  if (scheme == std::string::npos) return "";
  size_t end = address.find_first_of("/?#", scheme + 3);
  return address.substr(0, end);
}

// True when the browser says the request was made by a page of another origin: by
// Sec-Fetch-Site, else by Origin, else by Referer. Clients that send none of them
// (scripts, command-line tools) are not browsers and pass.
bool FromAnotherSite(const httplib::Request& request) {
  std::string site = request.get_header_value("Sec-Fetch-Site");
  if (!site.empty()) return site == "cross-site" || site == "same-site";
  std::string own = "http://" + request.get_header_value("Host");
  if (request.has_header("Origin")) return request.get_header_value("Origin") != own || own == "http://";
  if (request.has_header("Referer")) return OriginOf(request.get_header_value("Referer")) != own || own == "http://";
  return false;
}

}  // namespace

void WriteStatus(const httplib::Request& request, httplib::Response& response, int status, const std::string& text) {
  if (!StartsWith(request.path, "/api/")) return WriteText(response, status, text);
  response.status = status;
  response.set_content(ToJson(Record{{"error", Value(text)}}), "application/json");
}

bool RefuseCrossSite(const httplib::Request& request, httplib::Response& response) {
  if (!ChangesStateThroughSession(request) || !FromAnotherSite(request)) return false;
  LogPlain("MIDDLEWARE", "Блок " + LogValue(request.path) + ": запрос с другого сайта отклонён");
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
    WriteStatus(request, response, 413, "Слишком большой запрос: не более 16 МБ");
    return std::nullopt;
  }
  if (!read) {
    WriteStatus(request, response, 400, "Некорректный запрос");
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
      LogPlain("MIDDLEWARE", "Блок " + LogValue(path) + ": Кука отсутствует. Редирект -> /login");
      response.set_redirect("/login", 303);
      return;
    }
    auto session = Sessions().GetSession(id);
    if (!session) {
      LogPlain("MIDDLEWARE", "Блок " + LogValue(path) + ": Сессия недействительна или просрочена. Редирект -> /login");
      ClearSessionCookie(response, false);
      response.set_redirect("/login", 303);
      return;
    }
    LogPlain("MIDDLEWARE", "Доступ разрешен: " + LogValue(path) + " (Пользователь: " + session->Login + ")");
    next.ServeHTTP(WebRequest{http, session->Login}, response);
  };
}

}  // namespace vorn::web
