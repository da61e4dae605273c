// Backups of the open database: the copy, its check and name, the retention of daily copies,
// and the copy taken before the schema of a database with tables changes.
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "storage/maintenance.h"
#include "core/utf8_path.h"
#include "storage/storage.h"
#include "unit/storage/storage_fixture.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Rows of a query on a database file opened read-only, each row's columns joined by "|".
std::vector<std::string> RowsOf(const fs::path& file, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(Utf8FromPath(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  auto collect = [](void* out, int n, char** values, char**) {
    std::string row;
    for (int i = 0; i < n; ++i) row += std::string(i ? "|" : "") + (values[i] ? values[i] : "");
    static_cast<std::vector<std::string>*>(out)->push_back(row);
    return 0;
  };
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), collect, &rows, &error) != SQLITE_OK) ADD_FAILURE() << sql << ": " << error;
  sqlite3_free(error);
  sqlite3_close(db);
  return rows;
}

std::vector<storage::BackupFile> Backups() {
  auto files = storage::ListBackups();
  EXPECT_TRUE(files) << files.error().message;
  return files.value_or(std::vector<storage::BackupFile>{});
}

storage::BackupFile MustBackUp(std::string_view kind) {
  testing::internal::CaptureStdout();
  auto made = storage::CreateBackup(kind);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(made) << made.error().message;
  return made.value_or(storage::BackupFile{});
}

using BackupTest = StorageTest;

TEST_F(BackupTest, ACopyIsAWholeCheckedFileOfItsOwnBesideTheDatabase) {
  Define({Object("Товары", object_type::kCollection, {Field("Наименование"), Field("Цена", data_type::kNumber)})});
  MustSave("Товары", {{"Наименование", "Стол"}, {"Цена", 1500}});
  auto made = MustBackUp(storage::kBackupManual);
  EXPECT_EQ(storage::BackupFolder(), dir_ / "backups");
  const fs::path file = dir_ / "backups" / made.name;
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(made.name.starts_with("vorn-") && made.name.ends_with("-manual.db")) << made.name;
  EXPECT_EQ(made.bytes, static_cast<int64_t>(fs::file_size(file)));
  // Standing alone: no write-ahead log beside it, no unfinished file left behind.
  EXPECT_EQ(RowsOf(file, "PRAGMA journal_mode"), std::vector<std::string>{"delete"});
  EXPECT_FALSE(fs::exists(fs::path(file) += "-wal"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "backups"), fs::directory_iterator()), 1);
  EXPECT_EQ(RowsOf(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(RowsOf(file, "SELECT Наименование, Цена FROM Товары"), std::vector<std::string>{"Стол|1500.0"});
  // Two copies in the same second get names of their own; both are listed, newest first.
  auto second = MustBackUp(storage::kBackupManual);
  EXPECT_NE(second.name, made.name);
  auto listed = Backups();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].kind, "manual");
}

TEST_F(BackupTest, OnlyKnownKindsAreMadeAndOnlyBackupNamesAreListed) {
  Define({Object("Товары", object_type::kCollection, {Field("Наименование")})});
  auto refused = storage::CreateBackup("../../evil");
  ASSERT_FALSE(refused);
  fs::create_directories(dir_ / "backups");
  for (const char* name : {"notes.txt", "vorn-2026-01-01-000000-evil.db", "vorn-2026-01-01-000000-daily.db.partial",
                           "vorn-xx-daily.db"})
    WriteFile(dir_ / "backups" / name, "x");
  WriteFile(dir_ / "backups" / "vorn-2026-01-01-000000-daily.db", "x");
  auto listed = Backups();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "vorn-2026-01-01-000000-daily.db");
  EXPECT_EQ(listed[0].stamp, "2026-01-01-000000");
}

// Daily copies of 60 days in a row, one a day at 03:00: the newest 14 stay, and of the
// weeks before them the newest copy of each of 4 weeks.
TEST(BackupRetention, KeepsFourteenDailyAndFourWeeklyCopies) {
  std::vector<storage::BackupFile> files;
  std::tm start{};
  start.tm_year = 2026 - 1900;
  start.tm_mon = 0;
  start.tm_mday = 1;  // a Thursday
  start.tm_hour = 3;
  start.tm_isdst = -1;
  for (int day = 0; day < 60; ++day) {
    std::tm tm = start;
    tm.tm_mday += day;
    std::time_t when = std::mktime(&tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &tm);
    files.push_back({std::string("vorn-") + stamp + "-daily.db", "daily", stamp, when, 1});
  }
  files.push_back({"vorn-2026-01-01-000000-manual.db", "manual", "2026-01-01-000000", 0, 1});
  files.push_back({"vorn-2026-01-01-000000-schema.db", "schema", "2026-01-01-000000", 0, 1});
  auto expired = storage::ExpiredDailyBackups(files, 14, 4);
  std::set<std::string> kept;
  for (const auto& file : files)
    if (std::ranges::find(expired, file.name) == expired.end()) kept.insert(file.stamp.substr(0, 10));
  // Day 60 is 1 March 2026 (a Sunday); the 14 newest are 16 February to 1 March. The weeks
  // before: 9-15 February (kept: Sunday 15th), 2-8, 26 January-1 February, 19-25 January.
  std::set<std::string> expected = {"2026-01-01", "2026-01-25", "2026-02-01", "2026-02-08", "2026-02-15"};
  for (int day = 16; day <= 28; ++day) expected.insert(fmt::format("2026-02-{:02}", day));
  expected.insert("2026-03-01");
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(expired.size(), 60u - 14u - 4u);
  for (const auto& name : expired) EXPECT_TRUE(name.ends_with("-daily.db")) << name;
}

TEST_F(BackupTest, PruningDeletesOnlyExpiredDailyFiles) {
  Define({Object("Товары", object_type::kCollection, {Field("Наименование")})});
  fs::create_directories(dir_ / "backups");
  for (int day = 1; day <= 20; ++day)
    WriteFile(dir_ / "backups" / fmt::format("vorn-2026-02-{:02}-030000-daily.db", day), "x");
  WriteFile(dir_ / "backups" / "vorn-2025-01-01-030000-manual.db", "x");
  ASSERT_TRUE(storage::PruneDailyBackups(3, 1));
  std::vector<std::string> names;
  for (const auto& file : Backups()) names.push_back(file.name);
  EXPECT_EQ(names, (std::vector<std::string>{"vorn-2026-02-20-030000-daily.db", "vorn-2026-02-19-030000-daily.db",
                                             "vorn-2026-02-18-030000-daily.db", "vorn-2026-02-15-030000-daily.db",
                                             "vorn-2025-01-01-030000-manual.db"}));
}

TEST_F(BackupTest, ASchemaChangeOfADatabaseWithTablesIsPrecededByACopyOfTheOldOne) {
  // A new database: nothing to copy.
  auto first = Object("Товары", object_type::kCollection, {Field("Наименование")});
  Define({first});
  EXPECT_TRUE(Backups().empty());
  MustSave("Товары", {{"Наименование", "Стол"}});
  // The same schema again: no change, no copy.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(storage::SyncSchema({first}));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Backups().empty());
  // A new field: one copy, of the database as it was, and the column is added after it.
  auto widened = first;
  widened.Fields.push_back(Field("Артикул"));
  GlobalRegistry().Clear();
  ASSERT_TRUE(GlobalRegistry().Register(widened));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(storage::SyncSchema({widened, Object("Склады", object_type::kCollection, {Field("Наименование")})}));
  std::string printed = testing::internal::GetCapturedStdout();
  auto copies = Backups();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].kind, "schema");
  const fs::path copy = dir_ / "backups" / copies[0].name;
  EXPECT_EQ(RowsOf(copy, "SELECT name FROM pragma_table_info('Товары') ORDER BY cid"),
            (std::vector<std::string>{"id", "Наименование"}));
  EXPECT_EQ(RowsOf(copy, "SELECT Наименование FROM Товары"), std::vector<std::string>{"Стол"});
  EXPECT_THAT(ColumnNames("Товары"), testing::ElementsAre("id", "Наименование", "Артикул"));
  EXPECT_THAT(ColumnNames("Склады"), testing::ElementsAre("id", "Наименование"));
  // The migration is reported once although it was made twice (undone for the copy).
  size_t at = printed.find("Миграция: Добавлена колонка Артикул в Товары");
  ASSERT_NE(at, std::string::npos) << printed;
  EXPECT_EQ(printed.find("Миграция: Добавлена колонка Артикул в Товары", at + 1), std::string::npos) << printed;
}

}  // namespace
}  // namespace vorn::test
