/*
 * Tests the session gate that stands in front of the pages. A request without a valid session
 * cookie gets a 303 to /login, and a valid session passes with its user's login. The one-line log
 * messages the gate prints to stdout are checked through captured output. Each test drives the
 * server through the WebTest fixture's client: SignIn returns a session id, and WithSession turns
 * that id into a cookie header.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "http/web_fixture.h"
#include "web/sessions.h"

namespace vorn::test {
namespace {

// Gate adds nothing to WebTest; it only gives these tests their own suite name.
class Gate : public WebTest {};

TEST_F(Gate, NoCookieIsSentToLogin) {
  testing::internal::CaptureStdout();
  auto answer = Client().Get("/list/Товары");
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  EXPECT_EQ(answer->get_header_value("Location"), "/login");
  // The log line carries the blocked path and the reason, here a missing cookie.
  EXPECT_NE(out.find("[MIDDLEWARE] Блок /list/Товары: Кука отсутствует. Редирект -> /login\n"), std::string::npos);

  // A cookie present but with an empty value is treated like no cookie and is also redirected.
  auto empty = Client().Get("/desktop", {{"Cookie", "vorn_session="}});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 303);
}

TEST_F(Gate, UnknownCookieIsClearedAndSentToLoginWithoutLoggingIt) {
  // 32 hex characters, the same length as a real id (the expiry test asserts size 32), but issued
  // by no sign-in.
  const std::string id = "0123456789abcdef0123456789abcdef";
  testing::internal::CaptureStdout();
  auto answer = Client().Get("/desktop", WithSession(id));
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  EXPECT_EQ(answer->get_header_value("Location"), "/login");
  std::string cookie = answer->get_header_value("Set-Cookie");
  // The stale cookie is cleared with an empty value, Max-Age=0 and Path=/, so the browser drops it
  // for every path on the site.
  EXPECT_NE(cookie.find("vorn_session=;"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("Max-Age=0"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("Path=/"), std::string::npos) << cookie;
  EXPECT_NE(out.find("[MIDDLEWARE] Блок /desktop: Сессия недействительна или просрочена. Редирект -> /login"),
            std::string::npos);
  // The unknown id itself must never reach the log, only the reason it was refused.
  EXPECT_EQ(out.find(id), std::string::npos);
}

TEST_F(Gate, ExpiredSessionIsRefusedButCountedUntilTheNextLogin) {
  std::string id = SignIn("sklad", "sklad-pass");
  ASSERT_EQ(id.size(), 32u);
  // One second past 24 hours after sign-in; the test relies on a session lifetime of at most that
  // long.
  auto later = std::chrono::system_clock::now() + std::chrono::hours(24) + std::chrono::seconds(1);
  // From here on the session store sees the later time, while the HTTP client and server keep real
  // time.
  web::Sessions().SetClock([later] { return later; });
  auto answer = Client().Get("/desktop", WithSession(id));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  // The expired session is refused yet still held in the store, so the active count stays 1.
  EXPECT_EQ(web::Sessions().GetActiveSessionsCount(), 1u);
  ASSERT_FALSE(SignIn("admin", "секрет-admin").empty());
  // The admin sign-in clears the expired session and adds its own: 1 − 1 + 1 leaves the count at
  // 1.
  EXPECT_EQ(web::Sessions().GetActiveSessionsCount(), 1u);
}

TEST_F(Gate, SecondLoginEndsTheFirstBrowsersSession) {
  std::string first = SignIn("sklad", "sklad-pass");
  std::string second = SignIn("sklad", "sklad-pass");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  auto old_browser = Client().Get("/desktop", WithSession(first));
  auto new_browser = Client().Get("/desktop", WithSession(second));
  ASSERT_TRUE(old_browser && new_browser);
  // Signing in again as the same user invalidates the first id, so the old browser is sent to
  // /login.
  EXPECT_EQ(old_browser->status, 303);
  EXPECT_EQ(new_browser->status, 200);
}

TEST_F(Gate, ValidSessionCarriesTheLoginToThePage) {
  std::string id = SignIn("sklad", "sklad-pass");
  testing::internal::CaptureStdout();
  auto answer = Client().Get("/desktop", WithSession(id));
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_NE(answer->body.find("Иван Петров"), std::string::npos) << "the sidebar shows the user's full name";
  EXPECT_NE(out.find("[MIDDLEWARE] Доступ разрешен: /desktop (Пользователь: sklad)"), std::string::npos);
  // As with unknown cookies, a valid id is not written to the log either.
  EXPECT_EQ(out.find(id), std::string::npos);
}

// In the table, gated means the path without a session must answer 303 to /login; /loginx shows
// that only the exact /login path is open, not its prefix.
TEST_F(Gate, WhatPassesWithoutASession) {
  struct Case {
    const char* path;
    bool gated;
  } cases[] = {
      {"/static/css/main.css", false},
      {"/static/nothing.css", false},
      {"/uploads/none.png", false},
      {"/login", false},
      {"/api/orders", false},
      {"/api/autocomplete", true},
      {"/api/v1/upload", true},
      {"/", true},
      {"/exit", true},
      {"/settings", true},
      {"/loginx", true},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto answer = Client().Get(c.path);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answer) << c.path;
    // Any other answer, such as 404 for a missing static file, counts as not gated.
    EXPECT_EQ(answer->status == 303 && answer->get_header_value("Location") == "/login", c.gated)
        << c.path << " " << answer->status;
  }
}

}  // namespace
}  // namespace vorn::test
