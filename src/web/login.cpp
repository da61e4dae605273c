// Signing in and out.
#include "core/log.h"
#include "core/log_value.h"
#include "engine/password.h"
#include "metadata/registry.h"
#include "templating/page_templates.h"
#include "web/cookies.h"
#include "web/login_throttle.h"
#include "web/pages.h"
#include "web/sessions.h"

namespace vorn::web {
namespace {

constexpr const char* kWrongCredentials = "Неверный логин или пароль";

void Auth(const std::string& message) { LogPlain("AUTH", message); }

// The form field from the body of a form post (url-encoded or multipart), else from the
// query.
std::string FormValue(const httplib::Request& request, const std::string& key) {
  if (request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
    httplib::Params body;
    httplib::detail::parse_query_text(request.body, body);
    auto it = body.find(key);
    if (it != body.end()) return it->second;
  }
  auto part = request.files.find(key);
  if (part != request.files.end() && part->second.filename.empty()) return part->second.content;
  return request.get_param_value(key);
}

// What an unknown login is checked against, so that it costs the time a known one does:
// a configured hash when there is one (the slow case), else a clear password.
std::string StandInPassword() {
  for (const auto& [login, user] : GlobalRegistry().Users())
    if (IsPasswordHash(user.Password)) return user.Password;
  return "-";
}

}  // namespace

void handleLogin(const WebRequest& request, httplib::Response& response) {
  auto set = GetTemplate("login.html");
  if (!set) return WriteText(response, 500, "Ошибка загрузки шаблона /login");
  auto render = [&](const Value& data) {
    std::string html;
    (void)RenderInto(html, *set, set->Name(), data);
    response.status = 200;
    response.set_content(html, "text/html; charset=utf-8");
  };

  const std::string& method = request.http.method;
  if (method == "GET" || method == "HEAD") return render(Value());
  if (method != "POST") {
    response.status = 200;
    return;
  }

  std::string login = FormValue(request.http, "login");
  std::string password = FormValue(request.http, "password");
  const std::string shown = LogValue(login);
  Auth("Попытка входа: логин='" + shown + "'");
  const std::string& address = request.http.remote_addr;
  auto& attempts = LoginAttempts();
  if (auto wait = attempts.LockedFor(login, address)) {
    Auth("Ошибка: вход для '" + shown + "' временно заблокирован после неудачных попыток");
    render(Value(Record{{"Error", LockedMessage(*wait)}}));
    response.status = 429;
    response.set_header("Retry-After", std::to_string(*wait));
    return;
  }
  auto [user, found] = GlobalRegistry().GetUser(login);
  if (!found) {
    (void)PasswordMatches(password, StandInPassword());  // the same work as for a known login
    attempts.Failed(login, address);
    Auth("Ошибка: Пользователь '" + shown + "' НЕ НАЙДЕН в реестре (проверьте DSL!)");
    return render(Value(Record{{"Error", kWrongCredentials}}));
  }
  // A user declared without a password cannot sign in: an empty password field would
  // otherwise open the account to anyone.
  if (!PasswordMatches(password, user.Password) || user.Password.empty()) {
    attempts.Failed(login, address);
    Auth("Ошибка: Неверный пароль для '" + shown + "'");
    return render(Value(Record{{"Error", kWrongCredentials}}));
  }
  attempts.Succeeded(login, address);
  Auth("Успех: Пароль для '" + shown + "' совпал!");
  auto id = Sessions().CreateSession(login);
  if (!id) {
    Auth("Ошибка создания сессии: " + id.error().message);
    return render(Value(Record{{"Error", id.error().message}}));
  }
  Auth("Сессия для '" + shown + "' успешно создана. Установка куки и редирект на /desktop");
  SetSessionCookie(response, *id);
  response.set_redirect("/desktop", 303);
}

void handleExit(const WebRequest& request, httplib::Response& response) {
  std::string id = ReadCookie(request.http, kSessionCookie);
  if (!id.empty()) {
    Sessions().RemoveSession(id);
    ClearSessionCookie(response, true);
  }
  response.set_redirect("/login", 303);
}

}  // namespace vorn::web
