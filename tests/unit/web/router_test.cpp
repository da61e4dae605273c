/*
 * Tests Router and the static-file helpers. Serve builds an httplib request carrying both the path
 * and the raw target with its query, wraps it with an empty login, and returns status, body and
 * Location. Handle registers patterns before ServeHTTP dispatches to them. FileInFolder maps a URL
 * to a relative file name, and ContentTypeFor picks a type by extension.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "web/files.h"
#include "web/router.h"

namespace vorn::web {
namespace {

struct Answer {
  int status;
  std::string body;
  std::string location;
};

Answer Serve(const Router& router, const std::string& path, const std::string& target = "") {
  httplib::Request http;
  http.path = path;
  // The target keeps the query string, which a redirect must carry over.
  http.target = target.empty() ? path : target;
  httplib::Response response;
  router.ServeHTTP(WebRequest{http, ""}, response);
  return {response.status, response.body, response.get_header_value("Location")};
}

PageHandler Named(std::string name) {
  return [name](const WebRequest&, httplib::Response& r) { r.status = 200; r.body = name; };
}

// A pattern ending in "/" matches as a prefix, any other only exactly, and the longest match wins.
// So "/list/desktop/" falls back to "/list/", and "/anything" to "/".
TEST(Router, LongestMatchingRouteWins) {
  Router router;
  router.Handle("/", Named("root"));
  router.Handle("/list/", Named("list"));
  router.Handle("/list/desktop", Named("desktop"));
  router.Handle("/api/", Named("api"));
  router.Handle("/api/autocomplete", Named("autocomplete"));
  struct Case {
    const char* path;
    const char* handler;
  } cases[] = {
      {"/", "root"},
      {"/anything", "root"},
      {"/list/", "list"},
      {"/list/Товары", "list"},
      {"/list/desktop", "desktop"},
      {"/list/desktop/", "list"},
      {"/api/autocomplete", "autocomplete"},
      {"/api/autocomplete/x", "api"},
      {"/api/orders", "api"},
  };
  for (const auto& c : cases) EXPECT_EQ(Serve(router, c.path).body, c.handler) << c.path;
}

TEST(Router, PrefixWithoutItsSlashIsRedirectedPermanently) {
  Router router;
  router.Handle("/", Named("root"));
  router.Handle("/list/", Named("list"));
  router.Handle("/exit", Named("exit"));
  // "/list" has no exact route, but "/list/" exists, so the answer is a 301 to the slashed path
  // with the encoded query kept.
  auto answer = Serve(router, "/list", "/list?q=%D0%B0");
  EXPECT_EQ(answer.status, 301);
  EXPECT_EQ(answer.location, "/list/?q=%D0%B0");
  EXPECT_EQ(Serve(router, "/exit").body, "exit") << "exact routes are not redirected";
}

TEST(Router, NothingMatchingIsNotFound) {
  Router router;
  router.Handle("/login", Named("login"));
  // With no "/" route registered, an unmatched path has no fallback.
  auto answer = Serve(router, "/nowhere");
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.body, "404 page not found");
}

TEST(Router, AHandlerThatThrowsAnswers500AndTheServerGoesOn) {
  Router router;
  router.Handle("/boom", [](const WebRequest&, httplib::Response&) { throw std::runtime_error("сбой"); });
  testing::internal::CaptureStdout();
  // The thrown exception is caught: the client gets a fixed 500 text, and the exception message
  // goes to stdout.
  auto answer = Serve(router, "/boom");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "Внутренняя ошибка сервера");
  EXPECT_NE(out.find("сбой"), std::string::npos);
}

// Only a non-empty relative file name under the prefix is accepted. Folder-only paths, "." or ".."
// segments, empty segments, backslashes, a drive-like colon and a foreign prefix are all refused.
TEST(FileRoutes, OnlyPlainPathsInsideTheFolderNameAFile) {
  struct Case {
    const char* path;
    const char* file;  // null: refused
  } cases[] = {
      {"/static/css/main.css", "css/main.css"},
      {"/static/vendor/a.b/c.js", "vendor/a.b/c.js"},
      {"/static/", nullptr},
      {"/static/css/", nullptr},
      {"/static/../CMakeLists.txt", nullptr},
      {"/static/css/../../x", nullptr},
      {"/static/./css/main.css", nullptr},
      {"/static//etc/passwd", nullptr},
      {"/static/..", nullptr},
      {"/static/a\\..\\b", nullptr},
      {"/static/C:/x", nullptr},
      {"/stat/css/main.css", nullptr},
  };
  for (const auto& c : cases) {
    auto file = FileInFolder(c.path, "/static/");
    if (c.file) {
      ASSERT_TRUE(file) << c.path;
      EXPECT_EQ(*file, c.file);
    } else {
      EXPECT_FALSE(file) << c.path;
    }
  }
  // The length 11 keeps the embedded NUL, and a name containing one is refused.
  EXPECT_FALSE(FileInFolder(std::string("/static/a\0b", 11), "/static/"));
}

TEST(FileRoutes, ContentTypesFollowTheExtension) {
  // Extensions match regardless of case, as JPG shows, and text types name utf-8. A dot in a
  // folder name is no extension, so "a.b/noext" gets octet-stream.
  EXPECT_EQ(ContentTypeFor("css/main.css"), "text/css; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("js/timer.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("1700000000.JPG"), "image/jpeg");
  EXPECT_EQ(ContentTypeFor("fonts/bootstrap-icons.woff2"), "font/woff2");
  EXPECT_EQ(ContentTypeFor("report.pdf"), "application/pdf");
  EXPECT_EQ(ContentTypeFor("a.b/noext"), "application/octet-stream");
}

}  // namespace
}  // namespace vorn::web
