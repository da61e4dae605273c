// The database with no room left to write and a database opened read-only: saving is
// refused with a Russian error, what was saved before stays, the pages keep reading, and
// once there is room again saving works without a restart. "No room" is made in two ways:
// a small tmpfs filled to the brim (needs the right to mount) and a limit on the size of
// the files the process writes (works everywhere).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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

// How the disk runs out of room and gets it back.
enum class NoRoom { FullTmpfs, FileSizeLimit };

std::string NoRoomName(const testing::TestParamInfo<NoRoom>& info) {
  return info.param == NoRoom::FullTmpfs ? "FullTmpfs" : "FileSizeLimit";
}

class NoRoomToWrite : public ConfiguredWebTest, public testing::WithParamInterface<NoRoom> {
 protected:
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    data_ = dir->path() / "data";
    fs::create_directories(data_);
    if (GetParam() == NoRoom::FullTmpfs) {
      if (::mount("tmpfs", data_.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno)
                     << "): the full disk is tested only through the file size limit";
      mounted_ = true;
    }
    testing::internal::CaptureStdout();
    Load(kConfig);
    testing::internal::GetCapturedStdout();
    session_ = SignIn("admin", "секрет-admin");
  }
  void TearDown() override {
    GiveRoomBack();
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

  // Leaves the database less room than `bytes` more.
  void TakeRoomAway(size_t bytes) {
    if (GetParam() == NoRoom::FullTmpfs) {
      std::ofstream filler(data_ / "filler", std::ios::binary);
      std::string block(64 * 1024, 'f');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
      }
      return;
    }
    // No file of the process may grow past its largest database file plus a little; a
    // write past the limit then fails with EFBIG instead of raising SIGXFSZ.
    uintmax_t largest = 0;
    for (const auto& entry : fs::directory_iterator(data_))
      if (entry.is_regular_file()) largest = std::max(largest, entry.file_size());
    ASSERT_LT(largest + 64 * 1024, bytes) << "the database files are too large for this test";
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous_limit_), 0);
    previous_sigxfsz_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_limit_;
    limit.rlim_cur = largest + 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0) << std::strerror(errno);
    limited_ = true;
  }

  void GiveRoomBack() {
    if (mounted_) fs::remove(data_ / "filler");
    if (limited_) {
      ::setrlimit(RLIMIT_FSIZE, &previous_limit_);
      std::signal(SIGXFSZ, previous_sigxfsz_);
      limited_ = false;
    }
  }

  fs::path data_;
  bool mounted_ = false;
  bool limited_ = false;
  rlimit previous_limit_{};
  void (*previous_sigxfsz_)(int) = SIG_DFL;
  std::string session_;
};

TEST_P(NoRoomToWrite, SavingIsRefusedInRussianReadsGoOnAndSavingWorksAgainOnceThereIsRoom) {
  for (const char* name : {"Стол", "Стул", "Шкаф"}) ASSERT_EQ(Save(name, 100)["success"], Value(true)) << name;
  constexpr size_t kLarge = 300'000;  // more than any room left inside the database and its log
  TakeRoomAway(kLarge);
  auto refused = Save("Диван", kLarge);
  ASSERT_EQ(refused["success"], Value(false));
  EXPECT_NE(ToText(refused["error"]).find("недостаточно места на диске"), std::string::npos)
      << ToText(refused["error"]);
  auto page = List();
  for (const char* name : {"Стол", "Стул", "Шкаф"}) EXPECT_NE(page.find(name), std::string::npos) << name;
  EXPECT_EQ(page.find("Диван"), std::string::npos);

  GiveRoomBack();
  auto saved = Save("Диван", kLarge);
  EXPECT_EQ(saved["success"], Value(true)) << ToText(saved["error"]);
  EXPECT_NE(List().find("Диван"), std::string::npos);
  auto check = storage::QueryRaw("PRAGMA integrity_check");
  ASSERT_TRUE(check);
  EXPECT_EQ(ToText(Get(check->front(), "integrity_check")), "ok");
  auto count = storage::QueryRaw("SELECT count(*) AS n FROM Товары");
  ASSERT_TRUE(count);
  EXPECT_EQ(ToText(Get(count->front(), "n")), "4");
}

INSTANTIATE_TEST_SUITE_P(Ways, NoRoomToWrite, testing::Values(NoRoom::FullTmpfs, NoRoom::FileSizeLimit), NoRoomName);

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
