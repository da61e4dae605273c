// The database on a full disk (a small tmpfs mounted over the data folder) and a database
// opened read-only: saving is refused with a Russian error, what was saved before stays,
// the pages keep reading, and once space returns saving works again without a restart.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/json.h"
#include "http/configured_fixture.h"
#include "storage/storage.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfig = R"(
КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ Описание СТРОКА
КОНЕЦ
)";

class FullDisk : public ConfiguredWebTest {
 protected:
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    data_ = dir->path() / "data";
    if (::mount("tmpfs", data_.c_str(), "tmpfs", 0, "size=4m") != 0)
      GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno) << "): the full disk is not tested";
    mounted_ = true;
    testing::internal::CaptureStdout();
    Load(kConfig);
    testing::internal::GetCapturedStdout();
    session_ = SignIn("admin", "секрет-admin");
  }
  void TearDown() override {
    ConfiguredWebTest::TearDown();
    if (mounted_) ::umount2(data_.c_str(), MNT_DETACH);
  }

  // The form page's answer to saving a new product.
  Record Save(const std::string& name, size_t description_bytes) {
    std::string body = ToJson(Record{{"Наименование", name}, {"Описание", std::string(description_bytes, 'x')}});
    testing::internal::CaptureStdout();
    auto answer = Client().Post("/form/Товары", WithSession(session_), body, "application/json");
    testing::internal::GetCapturedStdout();
    return answer ? ParseJsonObject(answer->body).value_or(Record{}) : Record{};
  }

  std::string List() {
    testing::internal::CaptureStdout();
    auto answer = Client().Get("/list/Товары", WithSession(session_));
    testing::internal::GetCapturedStdout();
    return answer && answer->status == 200 ? answer->body : std::string();
  }

  // Writes a file until the disk has no room left.
  void FillDisk() {
    std::ofstream filler(data_ / "filler", std::ios::binary);
    std::string block(64 * 1024, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }

  fs::path data_;
  bool mounted_ = false;
  std::string session_;
};

TEST_F(FullDisk, SavingIsRefusedInRussianReadsGoOnAndSavingWorksAgainOnceThereIsRoom) {
  for (const char* name : {"Стол", "Стул", "Шкаф"}) ASSERT_EQ(Save(name, 100)["success"], Value(true)) << name;
  FillDisk();
  // Larger than any room the database and its log may still have inside their files.
  auto refused = Save("Диван", 300'000);
  ASSERT_EQ(refused["success"], Value(false));
  EXPECT_NE(ToText(refused["error"]).find("недостаточно места на диске"), std::string::npos)
      << ToText(refused["error"]);
  auto page = List();
  for (const char* name : {"Стол", "Стул", "Шкаф"}) EXPECT_NE(page.find(name), std::string::npos) << name;
  EXPECT_EQ(page.find("Диван"), std::string::npos);

  fs::remove(data_ / "filler");
  auto saved = Save("Диван", 300'000);
  EXPECT_EQ(saved["success"], Value(true)) << ToText(saved["error"]);
  EXPECT_NE(List().find("Диван"), std::string::npos);
  auto check = storage::QueryRaw("PRAGMA integrity_check");
  ASSERT_TRUE(check);
  EXPECT_EQ(ToText(Get(check->front(), "integrity_check")), "ok");
  auto count = storage::QueryRaw("SELECT count(*) AS n FROM Товары");
  ASSERT_TRUE(count);
  EXPECT_EQ(ToText(Get(count->front(), "n")), "4");
}

// A database the process may only read (opened read-only, as from a write-protected file):
// saving is refused in Russian and the pages keep reading.
class ReadOnlyDatabase : public ConfiguredWebTest {};

TEST_F(ReadOnlyDatabase, SavingIsRefusedInRussianAndReadsGoOn) {
  testing::internal::CaptureStdout();
  Load(kConfig);
  Insert("Товары", {{"Наименование", "Стол"}});
  storage::Disconnect();
  auto reopened = storage::Connect((dir->path() / "data" / "vorn.db").string() + "?mode=ro");
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(reopened) << reopened.error().message;
  std::string session = SignIn("admin", "секрет-admin");
  testing::internal::CaptureStdout();
  auto answer = Client().Post("/form/Товары", WithSession(session), R"({"Наименование":"Стул"})", "application/json");
  auto page = Client().Get("/list/Товары", WithSession(session));
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer);
  auto refused = ParseJsonObject(answer->body).value_or(Record{});
  EXPECT_EQ(refused["success"], Value(false));
  EXPECT_NE(ToText(refused["error"]).find("база данных открыта только для чтения"), std::string::npos)
      << ToText(refused["error"]);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Стол"), std::string::npos);
}

}  // namespace
}  // namespace vorn::test
