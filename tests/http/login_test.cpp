/*
 * Drives the login and exit endpoints through WebTest's client, checking status codes, redirects,
 * cookie attributes, the session store and the lines the handler prints. Stdout is captured around
 * each request whose log is inspected, and also around some others so their logging stays out of
 * the test output.
 */
#include <gtest/gtest.h>

#include <regex>

#include "http/web_fixture.h"
#include "web/sessions.h"

namespace vorn::test {
namespace {

class Login : public WebTest {};

TEST_F(Login, PageOffersTheLoginForm) {
  auto answer = Client().Get("/login");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
  for (const char* part : {"<title>Вход в систему - VORN</title>", "action=\"/login\"", "name=\"login\"",
                           "name=\"password\"", "Введите ваш логин", "Авторизация пользователя", "Войти в систему"})
    EXPECT_NE(answer->body.find(part), std::string::npos) << part;
  EXPECT_EQ(answer->body.find("alert-danger"), std::string::npos);
}

// A successful sign-in answers 303 to /desktop and sets a 32-hex-digit session id lasting 86400
// seconds (one day) with no Domain attribute. That id must be live in the session store.
TEST_F(Login, SuccessSetsTheSessionCookieAndOpensTheDesktop) {
  testing::internal::CaptureStdout();
  auto answer = Client().Post("/login", httplib::Params{{"login", "admin"}, {"password", "секрет-admin"}});
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  EXPECT_EQ(answer->get_header_value("Location"), "/desktop");
  std::string cookie = answer->get_header_value("Set-Cookie");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(cookie, m, std::regex("^vorn_session=([0-9a-f]{32}); ")));
  for (const char* attribute : {"Path=/", "Max-Age=86400", "HttpOnly", "SameSite=Lax"})
    EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute;
  EXPECT_EQ(cookie.find("Domain"), std::string::npos);
  EXPECT_TRUE(web::Sessions().GetSession(m[1].str()));
  EXPECT_NE(out.find("[AUTH] Попытка входа: логин='admin'\n"), std::string::npos);
  EXPECT_NE(out.find("[AUTH] Успех: Пароль для 'admin' совпал!\n"), std::string::npos);
  EXPECT_NE(out.find("успешно создана. Установка куки и редирект на /desktop"), std::string::npos);
  // The log names the login but must never contain the password or the new session id.
  EXPECT_EQ(out.find("секрет-admin"), std::string::npos);
  EXPECT_EQ(out.find(m[1].str()), std::string::npos);
}

TEST_F(Login, MultipartFormsAndQueryParametersAreReadToo) {
  testing::internal::CaptureStdout();
  auto multipart = Client().Post(
      "/login", httplib::MultipartFormDataItems{{"login", "sklad", "", ""}, {"password", "sklad-pass", "", ""}});
  // The query offers a wrong password and the url-encoded body the right one, so a 303 shows the
  // body's value is read first.
  auto body_first = Client().Post("/login?password=wrong", "login=sklad&password=sklad-pass",
                                  "application/x-www-form-urlencoded");
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(multipart && body_first);
  EXPECT_EQ(multipart->status, 303);
  EXPECT_EQ(body_first->status, 303) << "the body's field comes before the query's";
}

// A wrong password and an unknown user both answer 200 with the same message and no cookie, and
// only the log tells the cases apart. Login matching is case-sensitive, since ADMIN is not found.
TEST_F(Login, FailureShowsOneMessageForBothCasesAndSetsNoCookie) {
  struct Case {
    const char* login;
    const char* password;
    const char* log;
  } cases[] = {
      {"admin", "неверный-пароль", "[AUTH] Ошибка: Неверный пароль для 'admin'\n"},
      {"admin", "", "[AUTH] Ошибка: Неверный пароль для 'admin'\n"},
      {"nopass", "", "[AUTH] Ошибка: Неверный пароль для 'nopass'\n"},
      {"ADMIN", "секрет-admin", "[AUTH] Ошибка: Пользователь 'ADMIN' НЕ НАЙДЕН в реестре (проверьте DSL!)\n"},
      {"никто", "неверный-пароль", "[AUTH] Ошибка: Пользователь 'никто' НЕ НАЙДЕН в реестре (проверьте DSL!)\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto answer = Client().Post("/login", httplib::Params{{"login", c.login}, {"password", c.password}});
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answer) << c.login;
    EXPECT_EQ(answer->status, 200);
    EXPECT_FALSE(answer->has_header("Set-Cookie"));
    EXPECT_NE(answer->body.find("Неверный логин или пароль"), std::string::npos) << c.login;
    EXPECT_NE(out.find(c.log), std::string::npos) << out;
    // An empty password is skipped here because searching for an empty string matches at position
    // 0.
    if (*c.password) {
      EXPECT_EQ(out.find(c.password), std::string::npos);
    }
    EXPECT_EQ(out.find("секрет-admin"), std::string::npos);
  }
  // No failed attempt may leave a session behind in the store.
  EXPECT_EQ(web::Sessions().GetActiveSessionsCount(), 0u);
}

// Exit clears the cookie with an empty value and Max-Age=0 and removes the session, so the old id
// then gets a redirect from /desktop instead of the page.
TEST_F(Login, ExitEndsTheSessionAndReturnsToLogin) {
  std::string id = SignIn("sklad", "sklad-pass");
  ASSERT_FALSE(id.empty());
  auto answer = Client().Get("/exit", WithSession(id));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  EXPECT_EQ(answer->get_header_value("Location"), "/login");
  std::string cookie = answer->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("vorn_session=;"), std::string::npos);
  EXPECT_NE(cookie.find("Max-Age=0"), std::string::npos);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_FALSE(web::Sessions().GetSession(id));
  auto after = Client().Get("/desktop", WithSession(id));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 303);
}

// Without a cookie there is no session to end, but exit still redirects to /login.
TEST_F(Login, ExitWithoutACookieStillGoesToLogin) {
  testing::internal::CaptureStdout();
  auto answer = Client().Get("/exit");
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  EXPECT_EQ(answer->get_header_value("Location"), "/login");
}

// A PUT to /login gets a 200 with an empty body rather than an error status.
TEST_F(Login, OtherMethodsGetAnEmptyAnswer) {
  auto answer = Client().Put("/login", "x", "text/plain");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(answer->body.empty());
}

}  // namespace
}  // namespace vorn::test
