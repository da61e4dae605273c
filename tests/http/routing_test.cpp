#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "http/web_fixture.h"
#include "engine/engine.h"
#include "metadata/registry.h"

namespace vorn::test {
namespace {

class Routing : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    session = WithSession(SignIn("admin", "секрет-admin"));
  }
  httplib::Headers session;
};

TEST_F(Routing, PrefixWithoutSlashIsRedirectedPermanently) {
  for (const char* prefix : {"/list", "/form", "/report", "/print", "/export", "/import", "/delete", "/api", "/static"}) {
    auto answer = Client().Get(prefix, session);
    ASSERT_TRUE(answer) << prefix;
    EXPECT_EQ(answer->status, 301) << prefix;
    EXPECT_EQ(answer->get_header_value("Location"), std::string(prefix) + "/");
  }
}

TEST_F(Routing, UnknownPathsAreNotFound) {
  for (const char* path : {"/nowhere", "/abc", "/desktop/x", "/settings/"}) {
    auto answer = Client().Get(path, session);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
    EXPECT_EQ(answer->body, "404 page not found") << path;
  }
}

// Pages and scripts are compressed with gzip even for a browser that also takes brotli
// (brotli at the library's quality took half a second for a large form).
TEST_F(Routing, AnswersAreCompressedWithGzip) {
  struct Case {
    const char* accepted;
    const char* encoding;
  } cases[] = {{"gzip, deflate, br, zstd", "gzip"}, {"br", ""}, {"gzip", "gzip"}, {"", ""}};
  for (const char* path : {"/desktop", "/static/js/main.js"}) {
    for (const Case& c : cases) {
      httplib::Headers headers = session;
      headers.emplace("Accept-Encoding", c.accepted);
      auto answer = Client().Get(path, headers);
      ASSERT_TRUE(answer) << path;
      EXPECT_EQ(answer->status, 200) << path;
      EXPECT_EQ(answer->get_header_value("Content-Encoding"), c.encoding) << path << " " << c.accepted;
      EXPECT_GT(answer->body.size(), 1000u) << path;
    }
  }
}

TEST_F(Routing, StartPageShowsTheUptimeTimer) {
  auto answer = Client().Get("/", session);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
  for (const char* part : {"<title>VORN Platform</title>", "id=\"uptime-timer\"", "data-start-seconds=\"",
                           "СЕРВЕР АКТИВЕН", "href=\"/desktop\"", "/static/js/timer.js"})
    EXPECT_NE(answer->body.find(part), std::string::npos) << part;
}

TEST_F(Routing, DesktopIsDrawnInTheShellFromTheMenu) {
  GlobalRegistry().SetMenu({{"Склад", {{"Товары", "/list/Товары"}}}, {"Рабочее место", {{"Главная", "/list/desktop"}}}});
  for (const char* path : {"/desktop", "/list/desktop"}) {
    testing::internal::CaptureStdout();
    auto answer = Client().Get(path, session);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200);
    for (const char* part : {"<title>Главная - VORN</title>", "id=\"dashboard-container\"",
                             "\"Title\":\"Склад\"", "id=\"vornErrorModal\"", "Администратор Системы"})
      EXPECT_NE(answer->body.find(part), std::string::npos) << part;
    EXPECT_NE(out.find("--- ДЕБАГ ДАШБОРДА (ГЕНЕРАЦИЯ ИЗ МЕНЮ) ---"), std::string::npos);
    EXPECT_NE(out.find("2. HTML-структура дашборда сформирована и отправлена в UI"), std::string::npos);
  }
}

// The remarks of the last load of the configuration are shown on the desktop to an
// administrator only, escaped, and not at all when the load had none.
TEST_F(Routing, DesktopShowsTheLastLoadsRemarksToAdministrators) {
  Engine engine = NewEngine(GlobalRegistry());
  SetProcessEngine(&engine);
  const auto desktop = [this](const httplib::Headers& who) {
    testing::internal::CaptureStdout();
    auto answer = Client().Get("/desktop", who);
    testing::internal::GetCapturedStdout();
    return answer ? answer->body : std::string("<нет ответа>");
  };
  EXPECT_EQ(desktop(session).find("config-load-remarks"), std::string::npos);

  engine.lastLoad = LoadReport{"./dsl_scripts/main.vorn",
                               {"строка 2: ожидался токен 4, получен 5 (<b>)"},
                               {"строка 7: ПРИ ИЗМЕНЕНИИ без имени поля: обработчик никогда не сработает"},
                               {}};
  const std::string admin = desktop(session);
  for (const char* part : {"id=\"config-load-remarks\"", "alert-danger",
                           "Замечания последней загрузки конфигурации ./dsl_scripts/main.vorn: ошибок 1, предупреждений 1",
                           "<strong>Ошибка:</strong> строка 2: ожидался токен 4, получен 5 (&lt;b&gt;)",
                           "<strong>Предупреждение:</strong> строка 7: ПРИ ИЗМЕНЕНИИ без имени поля"})
    EXPECT_NE(admin.find(part), std::string::npos) << part;
  EXPECT_EQ(admin.find("(<b>)"), std::string::npos);
  EXPECT_EQ(desktop(WithSession(SignIn("sklad", "sklad-pass"))).find("config-load-remarks"), std::string::npos);
  SetProcessEngine(nullptr);
}

TEST_F(Routing, SettingsOpensTheFirstSettingsRecord) {
  // Read raw: the client library decodes the Location header.
  std::string answer = Raw("GET /settings HTTP/1.1\r\nHost: localhost\r\n" + session.begin()->first + ": " +
                           session.begin()->second + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(RawStatus(answer), 302);
  EXPECT_NE(answer.find("\r\nLocation: /form/%D0%A1%D0%B8%D1%81%D1%82%D0%B5%D0%BC%D0%BD%D1%8B%D0%B5%D0%9A%D0%BE%D0%BD"
                        "%D1%81%D1%82%D0%B0%D0%BD%D1%82%D1%8B/1\r\n"),
            std::string::npos)
      << answer;
}

// Each kept-alive connection holds a worker while open; 64 of them at once are all served
// at once, not after others' keep-alive ends. They come from an address of their own: the
// server may not yet have counted the sign-in's connection as closed, and 64 is also the
// most one address may hold.
TEST_F(Routing, SixtyFourKeptAliveClientsAreAllServed) {
  std::vector<std::unique_ptr<Connection>> clients;
  for (int i = 0; i < 64; ++i)
    clients.push_back(std::make_unique<Connection>(port, std::chrono::seconds(3), "127.0.0.2"));
  for (auto& c : clients) ASSERT_TRUE(c->Send("GET /static/js/timer.js HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  int served = 0;
  for (auto& c : clients) served += RawStatus(c->Answer()) == 200;
  EXPECT_EQ(served, 64);
}

// Addresses under "/api/" that no endpoint declares reach the configured API, with or
// without a session, and are refused in its JSON form.
TEST_F(Routing, UndeclaredApiAddressesAnswerTheApisNotFound) {
  for (const auto& headers : {session, httplib::Headers{}}) {
    auto answer = Client().Get("/api/orders", headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(answer->body, R"({"error": "Эндпоинт не найден в конфигурации DSL"})");
  }
}

}  // namespace
}  // namespace vorn::test
