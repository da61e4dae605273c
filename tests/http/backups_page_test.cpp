// The administrators' backups page: listing, making a copy on demand, downloading it, and
// the refusals (other users, names that are not backups, other methods).
#include <gtest/gtest.h>

#include <filesystem>

#include "http/configured_fixture.h"
#include "storage/maintenance.h"
#include "storage/storage.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// The configuration declares a single collection with one text field, so the database gets a table
// and, after SetUp, one record for the backup copy to hold.
constexpr const char* kConfig = R"(
КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА
КОНЕЦ
)";

class BackupsPage : public ConfiguredWebTest {
 protected:
  // Signs in an administrator and a second user before each test and keeps their session values in
  // admin_ and clerk_. The standard output captured while loading and signing in is read and
  // dropped, so the server's log lines stay out of the test output.
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    testing::internal::CaptureStdout();
    Load(kConfig);
    Insert("Товары", {{"Наименование", "Стол"}});
    admin_ = SignIn("admin", "секрет-admin");
    clerk_ = SignIn("sklad", "sklad-pass");
    testing::internal::GetCapturedStdout();
  }

  // Sends the request with the given session. "POST" goes with an empty form body, and any other
  // method string is sent as a GET. The server's output printed during the call is captured and
  // discarded.
  httplib::Result As(const std::string& session, const std::string& method, const std::string& path) {
    testing::internal::CaptureStdout();
    auto answer = method == "POST" ? Client().Post(path, WithSession(session), "", "application/x-www-form-urlencoded")
                                   : Client().Get(path, WithSession(session));
    testing::internal::GetCapturedStdout();
    return answer;
  }

  // The folder where the copies are expected. The tests read a copy's bytes straight from here and
  // plant files here that are not backups.
  fs::path Folder() const { return dir->path() / "data" / "backups"; }

  std::string admin_, clerk_;
};

TEST_F(BackupsPage, AnAdministratorMakesACopyAndDownloadsIt) {
  // This request comes before any copy exists, so the page must show its empty-list text and still
  // carry the sidebar link.
  auto empty = As(admin_, "GET", "/backups");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_NE(empty->body.find("Резервных копий пока нет."), std::string::npos);
  EXPECT_NE(empty->body.find("href=\"/backups\""), std::string::npos) << "the sidebar links the page";

  // The file name is taken from storage::ListBackups rather than from the page, so the page text
  // and the download link are both checked against what storage actually holds.
  auto made = As(admin_, "POST", "/backups");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->status, 200);
  auto files = storage::ListBackups();
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 1u);
  const auto& file = files->front();
  EXPECT_EQ(file.kind, "manual");
  EXPECT_NE(made->body.find("Резервная копия создана: " + file.name), std::string::npos);
  EXPECT_NE(made->body.find("href=\"/backups/" + file.name + "\""), std::string::npos);

  auto download = As(admin_, "GET", "/backups/" + file.name);
  ASSERT_TRUE(download);
  EXPECT_EQ(download->status, 200);
  EXPECT_EQ(download->get_header_value("Content-Disposition"), "attachment; filename=\"" + file.name + "\"");
  // The download must equal the file on disk byte for byte and begin with the 16-byte SQLite
  // header. The explicit length keeps the trailing NUL in the expected prefix.
  EXPECT_EQ(download->body, ReadFile(Folder() / file.name));
  EXPECT_TRUE(download->body.starts_with(std::string("SQLite format 3\0", 16)));
}

TEST_F(BackupsPage, OnlyAdministratorsSeeMakeOrDownloadCopies) {
  // The administrator makes one copy first, so the clerk's download attempt names a file that
  // really exists.
  ASSERT_TRUE(As(admin_, "POST", "/backups"));
  auto files = storage::ListBackups();
  ASSERT_TRUE(files && files->size() == 1u);
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/backups"}, {"POST", "/backups"}, {"GET", "/backups/" + files->front().name}}) {
    auto answer = As(clerk_, method, path);
    ASSERT_TRUE(answer) << method << " " << path;
    EXPECT_EQ(answer->status, 403) << method << " " << path;
    EXPECT_EQ(answer->body.find("SQLite format 3"), std::string::npos);
  }
  EXPECT_EQ(storage::ListBackups()->size(), 1u) << "the clerk's POST made no copy";
  // A request with no session at all gets a redirect (303), not the 403 that a signed-in user
  // without the right receives.
  auto anonymous = Client().Get("/backups/" + files->front().name);
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 303);
}

TEST_F(BackupsPage, OnlyListedBackupsAreServed) {
  ASSERT_TRUE(As(admin_, "POST", "/backups"));
  WriteFile(Folder() / "notes.txt", "private");
  // The paths cover a raw and two percent-encoded "../" steps, a planted file that is not a
  // backup, a well-formed backup name with no such file, the database's own name, and a path that
  // only shares the "/backups" prefix. Each must answer 404 and leak neither the SQLite header nor
  // the planted text.
  for (const std::string path : {"/backups/../vorn.db", "/backups/..%2Fvorn.db", "/backups/%2E%2E/vorn.db",
                                 "/backups/notes.txt", "/backups/vorn-2020-01-01-000000-manual.db",
                                 "/backups/vorn.db", "/backupsx"}) {
    auto answer = As(admin_, "GET", path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
    EXPECT_EQ(answer->body.find("SQLite format 3"), std::string::npos) << path;
    EXPECT_EQ(answer->body.find("private"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace vorn::test
