/*
 * Tests the serving of files over HTTP through the WebTest fixture. Static paths are answered from
 * the embedded bundle with a content type, and their bodies match the embedded bytes. They also
 * carry an ETag that turns a repeat request into a bodiless 304. Uploads are read from the data
 * folder, and HTML among them gets a sandbox policy. Every path that escapes its folder answers
 * 404 without leaking file content: dot segments, percent-encoded separators, a NUL byte, a
 * symlink or a bare directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/embedded.h"
#include "http/web_fixture.h"

namespace vorn::test {
namespace {
namespace fs = std::filesystem;

class Files : public WebTest {};

TEST_F(Files, StaticFilesComeFromTheEmbeddedFolderWithTheirTypes) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/static/css/main.css", "text/css; charset=utf-8"},
      {"/static/css/startup.css", "text/css; charset=utf-8"},
      {"/static/js/timer.js", "text/javascript; charset=utf-8"},
      {"/static/vendor/bootstrap/bootstrap-icons/fonts/bootstrap-icons.woff2", "font/woff2"},
  };
  for (const auto& c : cases) {
    auto answer = Client().Get(c.path);
    ASSERT_TRUE(answer) << c.path;
    EXPECT_EQ(answer->status, 200) << c.path;
    EXPECT_EQ(answer->get_header_value("Content-Type"), c.type) << c.path;
    // substr(8) drops the eight characters of "/static/", so "/static/css/main.css" is looked up
    // as "css/main.css" in the embedded table.
    auto bytes = FindEmbedded(static_files::Files(), std::string(c.path).substr(8));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(answer->body, *bytes);
  }
  // A static path with no embedded entry is not found, even though it looks like a plausible
  // vendor file.
  auto missing = Client().Get("/static/vendor/fonts/outfit.woff2");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(Files, StaticFilesRevalidateWithTheirTag) {
  auto first = Client().Get("/static/js/timer.js");
  ASSERT_TRUE(first);
  std::string tag = first->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());
  // Sending the received tag back as If-None-Match must give 304 with an empty body rather than
  // the file again.
  auto again = Client().Get("/static/js/timer.js", {{"If-None-Match", tag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
}

TEST_F(Files, UploadsComeFromTheDataFolderAndNeverRunAsPages) {
  WriteFile("data/uploads/1700000000.png", "PNGDATA");
  WriteFile("data/uploads/page.html", "<script>alert(1)</script>");
  auto picture = Client().Get("/uploads/1700000000.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->body, "PNGDATA");
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  // An uploaded HTML file is still served with 200, but the sandbox policy keeps its script from
  // running as a page of the site.
  auto page = Client().Get("/uploads/page.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "sandbox");
  auto missing = Client().Get("/uploads/none.png");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(Files, PathsThatLeaveTheirFolderAreNotFound) {
  // The same marker text sits both outside the uploads folder and in the database file, so any
  // leak of either shows up in the replies.
  WriteFile("secret.txt", "СЕКРЕТ");
  WriteFile("data/vorn.db", "СЕКРЕТ");
  fs::create_directories("data/uploads/sub");
  // The symlink lies inside uploads but points outside it, and it must still be refused.
  fs::create_symlink(fs::absolute("secret.txt"), "data/uploads/link.txt");
  const char* targets[] = {
      "/uploads/../secret.txt",
      "/uploads/../../secret.txt",
      "/uploads/%2e%2e/secret.txt",
      "/uploads/%2E%2E%2Fsecret.txt",
      "/uploads/sub/../../vorn.db",
      "/uploads/..%2f..%2fsecret.txt",
      "/uploads/..%5c..%5csecret.txt",
      "/uploads//etc/passwd",
      "/uploads/%2fetc%2fpasswd",
      "/uploads/x%00.png",
      "/uploads/link.txt",
      "/uploads/sub",
      "/uploads/",
      "/static/../CMakeLists.txt",
      "/static/%2e%2e/%2e%2e/secret.txt",
      "/static/css/../../secret.txt",
      "/static/css",
  };
  for (const char* target : targets) {
    // The request line is written by hand, so each target reaches the server as spelled, with its
    // dots and percent escapes intact.
    std::string answer = Raw(std::string("GET ") + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(RawStatus(answer), 404) << target << "\n" << answer.substr(0, 200);
    // Both content checks scan the whole reply, so an error page that echoes file content also
    // fails.
    EXPECT_EQ(answer.find("СЕКРЕТ"), std::string::npos) << target;
    EXPECT_EQ(answer.find("root:"), std::string::npos) << target;
  }
}

}  // namespace
}  // namespace vorn::test
