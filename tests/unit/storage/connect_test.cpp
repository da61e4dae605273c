#include <thread>

#include "core/log.h"
#include "core/utf8_path.h"
#include "storage_fixture.h"

namespace vorn::test {
namespace {

using ::testing::HasSubstr;

class ConnectTest : public StorageTest {};

std::vector<std::string> ConnectionSettings() {
  std::vector<std::string> out;
  for (const char* name : {"journal_mode", "busy_timeout", "synchronous", "foreign_keys"}) {
    auto rows = storage::QueryRaw(std::string("SELECT * FROM pragma_") + name);
    out.push_back(rows && !rows->empty() ? ToText(rows->front().begin()->second) : "?");
  }
  return out;
}

// The settings hold on every connection: the transaction keeps one connection busy, so
// the second thread reads through another one.
TEST_F(ConnectTest, EveryConnectionRunsWithTheFixedSettings) {
  const std::vector<std::string> expected = {"wal", "5000", "1", "1"};  // synchronous 1 = NORMAL
  std::vector<std::string> inside, other;
  ASSERT_TRUE(storage::WithTransaction([&] {
    EXPECT_TRUE(storage::QueryRaw("CREATE TEMP TABLE only_here (x)"));
    inside = ConnectionSettings();
    // The thread is joined while the transaction still holds its connection, so this read goes
    // through another one; SQLite temp tables belong to one connection, so only_here must be
    // missing here.
    std::thread([&] {
      other = ConnectionSettings();
      EXPECT_FALSE(storage::QueryRaw("SELECT * FROM only_here"));  // not the same connection
    }).join();
    return Ok();
  }));
  EXPECT_EQ(inside, expected);
  EXPECT_EQ(other, expected);
}

TEST_F(ConnectTest, PrintsTheStampedStorageLine) {
  testing::internal::CaptureStdout();
  ASSERT_TRUE(storage::Connect(DbPath()));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, HasSubstr("] [\x1b[36mSTORAGE\x1b[0m] База данных подключена: " + DbPath() + "\n"));
  // rfind at position 0 is a starts-with check: nothing may be printed before the stamp.
  EXPECT_EQ(out.rfind("[\x1b[36m", 0), 0u);
}

TEST_F(ConnectTest, OptionsAfterQuestionMarkReplaceTheDefaults) {
  testing::internal::CaptureStdout();
  // The explicit busy_timeout of 1234 must replace the default 5000, the log keeps the option
  // text, and the file is created at the part before '?'.
  const std::string path = Utf8FromPath(dir_ / "other.db") + "?_pragma=busy_timeout(1234)";
  auto connected = storage::Connect(path);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(connected) << connected.error().message;
  EXPECT_THAT(out, HasSubstr("База данных подключена: " + path + "\n"));
  EXPECT_EQ(ToText(Get(Select("PRAGMA busy_timeout").front(), "timeout")), "1234");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "other.db"));

  // Without any busy-timeout option none is set.
  testing::internal::CaptureStdout();
  // Options without a busy timeout leave SQLite's own default of 0 instead of 5000.
  ASSERT_TRUE(storage::Connect(Utf8FromPath(dir_ / "third.db") + "?cache=private"));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ToText(Get(Select("PRAGMA busy_timeout").front(), "timeout")), "0");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "third.db"));
}

TEST_F(ConnectTest, FailuresCarryTheirStage) {
  struct Case {
    std::string path;
    std::string prefix;
  } cases[] = {
      {Utf8FromPath(dir_ / "missing" / "x.db"), "ошибка открытия базы данных: "},
      {Utf8FromPath(dir_ / "bad.db") + "?_pragma=busy_timeout(1;DROP)", "ошибка открытия базы данных: "},
      {Utf8FromPath(dir_ / "notadb.db"), "ошибка настройки БД (PRAGMA): "},
  };
  WriteFile(dir_ / "notadb.db", std::string(4096, 'x'));
  for (const auto& c : cases) {
    auto connected = storage::Connect(c.path);
    ASSERT_FALSE(connected) << c.path;
    EXPECT_EQ(connected.error().message.rfind(c.prefix, 0), 0u) << connected.error().message;
  }
  // A failed Connect keeps the working handle.
  EXPECT_TRUE(storage::Connected());
  EXPECT_FALSE(Select("SELECT 1 AS x").empty());
}

TEST_F(ConnectTest, CallsBeforeConnectFailCleanly) {
  storage::Disconnect();
  EXPECT_FALSE(storage::Connected());
  // QueryRaw reports the error, while the helpers below return neutral values: a failed save,
  // balance 0, next sequence 1 and the id as its own name.
  auto rows = storage::QueryRaw("SELECT 1");
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message, "база данных не подключена");
  EXPECT_FALSE(storage::Save("X", {}));
  EXPECT_EQ(storage::GetJournalBalance("X", "Y", {}), 0);
  EXPECT_EQ(storage::getNextSequence("X", "Y", ""), 1);
  EXPECT_EQ(storage::GetSingleName("X", Value(5)), "5");
}

// Numbers and blobs fold to a text form: a real of a million prints in exponent form, and blob
// bytes print as decimal values in brackets. Σ becomes σ even at a word's end, because each code
// point is mapped alone.
TEST_F(ConnectTest, UtfLowerFoldsEveryKindOfValue) {
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"utf_lower(NULL)", ""},
      {"utf_lower('ПРИВЕТ Мир')", "привет мир"},
      {"utf_lower(15)", "15"},
      {"utf_lower(2.5)", "2.5"},
      {"utf_lower(1000000.0)", "1e+06"},
      {"utf_lower('ÄÖÜ ÉCOLE Ёж')", "äöü école ёж"},
      {"utf_lower(x'4142')", "[65 66]"},
      {"utf_lower(CAST(x'41D0' AS TEXT))", "a\xEF\xBF\xBD"},  // a broken byte becomes U+FFFD
      {"utf_lower('ΣΑΣ İ')", "σασ i"},  // simple per-code-point mapping
  };
  for (const auto& c : cases) {
    auto rows = Select(std::string("SELECT ") + c.expression + " AS v");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Get(rows[0], "v"), Value(c.expected)) << c.expression;
  }
}

// After SyncSchema through the service, the table exists with id first and then one column per
// field.
TEST_F(ConnectTest, SqliteStorageServiceForwards) {
  auto service = std::make_shared<storage::SqliteStorage>();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(service->Connect(Utf8FromPath(dir_ / "service.db")));
  EXPECT_TRUE(service->SyncSchema({Object("Товары", object_type::kCollection, {Field("Наименование")})}));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "service.db"));
  EXPECT_EQ(ColumnNames("Товары"), (std::vector<std::string>{"id", "Наименование"}));
}

}  // namespace
}  // namespace vorn::test
