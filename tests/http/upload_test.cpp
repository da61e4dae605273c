// "/api/v1/upload": the stored name and extension, refusals, the size cap, and the file
// served back under "/uploads/".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "http/web_fixture.h"
#include "metadata/registry.h"
#include "support/metadata_builders.h"
#include "support/temp_dir.h"
#include "web/pages/upload.h"

namespace vorn::test {
namespace {

using nlohmann::json;

// Fixture for the upload endpoint on top of the running web server: each test gets two registered
// collections and the administrator's session.
class UploadTest : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    // Товары has a field of file type, so files may be attached to its records; Склады has none
    // and serves the case of an object without file fields.
    ASSERT_TRUE(GlobalRegistry().Register(Object("Товары", object_type::kCollection,
                                                 {Field("Наименование"), Field("Фото", data_type::kFile)})));
    ASSERT_TRUE(GlobalRegistry().Register(Object("Склады", object_type::kCollection, {Field("Наименование")})));
    session_ = SignIn("admin", "секрет-admin");
    // An empty identifier means the sign-in did not answer with its redirect, and every request
    // below would go out without a valid session.
    ASSERT_FALSE(session_.empty());
  }

  // The fields name the record the file goes into, as the form sends them.
  httplib::Result Upload(httplib::MultipartFormDataItems items, const std::string& session = "") {
    // The record fields go after the caller's items: object Товары and an empty id, which asks for
    // the right to create a record.
    items.push_back({"object", "Товары", "", ""});
    items.push_back({"id", "", "", ""});
    // An empty session argument falls back to the administrator's session from SetUp.
    return Client().Post("/api/v1/upload", WithSession(session.empty() ? session_ : session), items);
  }
  httplib::Result UploadFile(const std::string& name, const std::string& content) {
    // One part named "file" that carries a client file name, which is what makes it a file rather
    // than a text field.
    return Upload({{"file", content, name, "application/octet-stream"}});
  }

  // Takes the "error" member of the JSON body; the library throws when the body is not JSON or
  // that member is not a string.
  static std::string Error(const httplib::Result& answer) { return json::parse(answer->body)["error"]; }

  std::string session_;
};

TEST_F(UploadTest, StoresUnderTheClockWithTheClientsExtension) {
  // Each case pairs a client file name with the extension expected in the stored name: the part
  // after the last dot, lowercased, dropped when it is empty or holds a slash, backslash, hyphen
  // or non-ASCII letter.
  struct Case {
    std::string client_name;
    std::string extension;
  } cases[] = {
      {"photo.JPG", ".jpg"}, {"archive.tar.gz", ".gz"}, {"a.b/c", ""},   {"noext", ""},
      {"a.", ""},            {"фото.пнг", ""},          {"x.p-ng", ""}, {"dir.d\\file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client_name);
    auto answer = UploadFile(c.client_name, "content of " + c.client_name);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 201);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8");
    std::smatch m;
    // The stored name is a run of 19 digits followed by the extension; both are captured so the
    // file can be found under data/uploads.
    ASSERT_TRUE(std::regex_match(answer->body, m, std::regex(R"re(\{"status": "success", "url": "/uploads/(\d{19})(.*)"\})re")))
        << answer->body;
    EXPECT_EQ(m[2].str(), c.extension);
    // Comparing the content proves the bytes were written under exactly the name the URL reports.
    EXPECT_EQ(ReadFile(dir->path() / "data" / "uploads" / (m[1].str() + m[2].str())), "content of " + c.client_name);
  }
}

TEST_F(UploadTest, ServesTheStoredFileBack) {
  // The explicit length keeps the bytes after the embedded NULs, which a conversion from the bare
  // literal would cut off.
  std::string png("\x89PNG\r\n\x1a\n\0\0binary", 17);
  auto answer = UploadFile("picture.png", png);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 201);
  std::string url = json::parse(answer->body)["url"];
  // Fetched without a session, so the returned URL is served without signing in.
  auto served = Client().Get(url);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, png);
  EXPECT_EQ(served->get_header_value("Content-Type"), "image/png");
}

TEST_F(UploadTest, RefusesExecutables) {
  // The uppercase PHP name shows the check ignores letter case; the empty folder afterwards shows
  // no refused file was written.
  for (std::string name : {"script.PHP", "setup.exe", "run.sh", "start.bat", "app.js"}) {
    SCOPED_TRACE(name);
    auto answer = UploadFile(name, "echo");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 403);
    EXPECT_EQ(answer->body, R"({"error": "Загрузка исполняемых файлов запрещена"})");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir->path() / "data" / "uploads"));
}

TEST_F(UploadTest, RefusesRequestsWithoutAFile) {
  // A part named file but without a file name is a text field and counts as no file at all.
  auto text_field = Upload({{"file", "just text", "", ""}});
  ASSERT_TRUE(text_field);
  EXPECT_EQ(text_field->status, 400);
  EXPECT_EQ(Error(text_field), "Файл не найден в запросе (ожидается поле 'file')");

  auto other_field = Upload({{"document", "x", "a.txt", "text/plain"}});
  ASSERT_TRUE(other_field);
  EXPECT_EQ(other_field->status, 400);
  EXPECT_EQ(Error(other_field), "Файл не найден в запросе (ожидается поле 'file')");

  // A body that is not multipart gets the same message as the size cap, but with status 400.
  auto not_multipart = Client().Post("/api/v1/upload", WithSession(session_), "file=x", "application/x-www-form-urlencoded");
  ASSERT_TRUE(not_multipart);
  EXPECT_EQ(not_multipart->status, 400);
  EXPECT_EQ(Error(not_multipart), "Ошибка обработки формы или файл слишком большой (макс 10МБ)");

  auto get = Client().Get("/api/v1/upload", WithSession(session_));
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->body, R"({"error": "Разрешен только POST запрос"})");
}

TEST_F(UploadTest, CapsTheSizeOfOneUpload) {
  // Exactly kMaxUploadBytes is accepted and one byte more is refused, so the cap includes its own
  // value.
  auto at_cap = UploadFile("big.bin", std::string(web::kMaxUploadBytes, 'a'));
  ASSERT_TRUE(at_cap);
  EXPECT_EQ(at_cap->status, 201);

  auto over = UploadFile("bigger.bin", std::string(web::kMaxUploadBytes + 1, 'a'));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 413);
  EXPECT_EQ(Error(over), "Ошибка обработки формы или файл слишком большой (макс 10МБ)");
  size_t stored = 0;
  // Only regular files are counted; the one at the cap is the single file left, so the refused
  // upload stored nothing.
  for (auto& entry : std::filesystem::directory_iterator(dir->path() / "data" / "uploads")) stored += entry.is_regular_file();
  EXPECT_EQ(stored, 1u);
}

// A file goes into a record the user may save: the object must hold files, the id be a
// whole number, and the user hold the right to create (no id) or to change (an id).
TEST_F(UploadTest, OnlyWhoMaySaveTheRecordUploadsIntoIt) {
  // The clerk's role, set up by the fixture, grants only reading of Товары.
  const std::string clerk = SignIn("sklad", "sklad-pass");  // reads Товары, nothing more
  ASSERT_FALSE(clerk.empty());
  // Cases run in order, an empty session meaning the administrator; only the last two succeed and
  // store a file.
  struct Case {
    std::string object, id, session;
    int status;
    std::string error;
  } cases[] = {
      {"", "", "", 400, "Не указан объект, к которому прикрепляется файл (поле 'object')"},
      {"Нет", "", "", 400, "Объект 'Нет' не найден в реестре."},
      {"Склады", "", "", 400, "В объекте 'Склады' нет полей для файлов"},
      {"Товары", "2.5", "", 400, "Некорректный идентификатор записи: «2.5» (ожидается целое положительное число)"},
      {"Товары", "", clerk, 403, "Доступ запрещен: нет прав на создание"},
      {"Товары", "7", clerk, 403, "Доступ запрещен: нет прав на изменение"},
      {"Товары", "", "", 201, ""},
      {"Товары", "7", "", 201, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object + "/" + c.id);
    // Built by hand rather than through Upload so that the first case can leave the object field
    // out altogether.
    httplib::MultipartFormDataItems items = {{"file", "x", "a.txt", "text/plain"}, {"id", c.id, "", ""}};
    if (!c.object.empty()) items.push_back({"object", c.object, "", ""});
    auto answer = Client().Post("/api/v1/upload", WithSession(c.session.empty() ? session_ : c.session), items);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << answer->body;
    if (!c.error.empty()) {
      EXPECT_EQ(Error(answer), c.error);
    }
  }
  size_t stored = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir->path() / "data" / "uploads")) stored += entry.is_regular_file();
  EXPECT_EQ(stored, 2u);
}

TEST_F(UploadTest, NeedsASession) {
  auto answer = Client().Post("/api/v1/upload", httplib::MultipartFormDataItems{{"file", "x", "a.txt", "text/plain"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  EXPECT_EQ(answer->get_header_value("Location"), "/login");
}

TEST_F(UploadTest, UploadsAtOnceNeverShareAFile) {
  // Eight threads upload the same client name at once; each writes only its own slot of urls, so
  // no lock is needed.
  constexpr int kThreads = 8;
  std::vector<std::string> urls(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      auto answer = UploadFile("same.txt", "upload " + std::to_string(i));
      // A failed upload leaves its slot empty, which the loop below reports.
      if (answer && answer->status == 201) urls[i] = json::parse(answer->body)["url"];
    });
  for (auto& t : threads) t.join();
  std::set<std::string> distinct(urls.begin(), urls.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_FALSE(urls[i].empty());
    // substr(1) drops the leading slash of the URL, giving the path under data; each file holding
    // its own thread's text shows none was overwritten.
    EXPECT_EQ(ReadFile(dir->path() / "data" / urls[i].substr(1)), "upload " + std::to_string(i));
  }
}

TEST(UploadFileTest, TakesTheNextStampWhenTheNameIsTaken) {
  TempDir dir;
  WriteFile(dir / "100.txt", "first");
  // 100.txt already exists, so 100 is skipped and 101.txt is created, while the existing file
  // keeps its content.
  auto [fd, name] = web::CreateUploadFile(dir.path(), ".txt", 100);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(name, "101.txt");
  EXPECT_EQ(ReadFile(dir / "100.txt"), "first");

  // A folder that does not exist gives descriptor -1 and an empty name.
  auto [missing_fd, missing_name] = web::CreateUploadFile(dir / "no-such-folder", ".txt", 1);
  EXPECT_EQ(missing_fd, -1);
  EXPECT_EQ(missing_name, "");
}

}  // namespace
}  // namespace vorn::test
