// Backups: copies of the open database made with SQLite's online backup, checked, kept in
// the folder "backups" beside the database file.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "core/log.h"
#include "core/utf8_path.h"
#include "storage/database.h"
#include "storage/maintenance.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace fs = std::filesystem;
namespace {

// One backup at a time: the daily copy, a copy before a schema change and the ones asked
// for on the page may meet.
std::mutex backup_mu;

constexpr std::string_view kPrefix = "vorn-";
constexpr std::string_view kSuffix = ".db";

bool IsKind(std::string_view kind) {
  return kind == kBackupDaily || kind == kBackupBeforeSchemaChange || kind == kBackupManual;
}

// "vorn-YYYY-MM-DD-HHMMSS[-N]-kind.db": the moment (local time) and the kind, or nothing
// for any other name.
std::optional<BackupFile> ParseName(const std::string& name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  std::string_view rest(name);
  rest = rest.substr(kPrefix.size(), rest.size() - kPrefix.size() - kSuffix.size());
  auto dash = rest.rfind('-');
  if (dash == std::string_view::npos || !IsKind(rest.substr(dash + 1))) return std::nullopt;
  BackupFile file;
  file.name = name;
  file.kind = std::string(rest.substr(dash + 1));
  std::string stamp(rest.substr(0, dash));
  constexpr std::string_view kShape = "0000-00-00-000000";
  if (stamp.size() < kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i)
    if (kShape[i] == '-' ? stamp[i] != '-' : (stamp[i] < '0' || stamp[i] > '9')) return std::nullopt;
  std::tm tm{};
  std::sscanf(stamp.c_str(), "%4d-%2d-%2d-%2d%2d%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
              &tm.tm_sec);
  std::string_view extra = std::string_view(stamp).substr(kShape.size());
  if (!extra.empty() &&
      (extra[0] != '-' || extra.size() < 2 || !std::all_of(extra.begin() + 1, extra.end(), [](char c) {
        return c >= '0' && c <= '9';
      })))
    return std::nullopt;
  file.stamp = stamp.substr(0, kShape.size());
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  file.created = std::mktime(&tm);
  return file;
}

std::string Stamp(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &tm);
  return text;
}

// The file of the main database of `conn` (empty for a database in memory).
fs::path DatabaseFile(Connection& conn) {
  const char* file = sqlite3_db_filename(conn.handle(), "main");
  return file ? PathFromUtf8(file) : fs::path();
}

Error SqliteError(sqlite3* db, std::string_view what) {
  return MakeError(fmt::format("{}: {}", what, DescribeError(db).message));
}

// Copies the database of `source` into the new file `target` in one step (one consistent
// snapshot; writers go on meanwhile), as a file of its own without a write-ahead log, and
// checks the copy with PRAGMA integrity_check.
Status CopyAndCheck(Connection& source, const fs::path& target) {
  sqlite3* copy = nullptr;
  struct Closer {
    sqlite3*& db;
    ~Closer() { sqlite3_close_v2(db); }
  } closer{copy};
  if (sqlite3_open_v2(Utf8FromPath(target).c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return Fail(SqliteError(copy, "не удалось создать файл копии"));
  sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source.handle(), "main");
  if (!backup) return Fail(SqliteError(copy, "не удалось начать копирование"));
  int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return Fail(SqliteError(copy, "не удалось скопировать базу данных"));
  char* message = nullptr;
  if (sqlite3_exec(copy, "PRAGMA journal_mode = DELETE", nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "";
    sqlite3_free(message);
    return Fail("не удалось записать копию: " + text);
  }
  std::vector<std::string> problems;
  auto collect = [](void* out, int, char** values, char**) {
    static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "");
    return 0;
  };
  if (sqlite3_exec(copy, "PRAGMA integrity_check", collect, &problems, nullptr) != SQLITE_OK)
    return Fail(SqliteError(copy, "не удалось проверить копию"));
  if (problems != std::vector<std::string>{"ok"}) {
    std::string text;
    for (const auto& problem : problems) text += (text.empty() ? "" : "; ") + problem;
    return Fail("копия не прошла проверку целостности: " + text);
  }
  return Ok();
}

}  // namespace

fs::path BackupFolder() {
  auto db = CurrentDatabase();
  if (!db) return {};
  auto lease = db->Acquire();
  if (!lease) return {};
  fs::path file = DatabaseFile(**lease);
  return file.empty() ? fs::path() : file.parent_path() / "backups";
}

Result<BackupFile> CreateBackup(std::string_view kind) {
  if (!IsKind(kind)) return Fail(fmt::format("неизвестный вид резервной копии: {}", kind));
  std::lock_guard lock(backup_mu);
  auto db = CurrentDatabase();
  if (!db) return Fail(NotConnected());
  auto lease = db->Acquire();
  if (!lease) return std::unexpected(lease.error());
  fs::path source = DatabaseFile(**lease);
  if (source.empty()) return Fail("резервная копия базы данных в памяти невозможна");
  fs::path folder = source.parent_path() / "backups";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Fail(fmt::format("не удалось создать папку {}: {}", Utf8FromPath(folder), error.message()));

  std::string stamp = Stamp(std::time(nullptr));
  std::string name = fmt::format("{}{}-{}{}", kPrefix, stamp, kind, kSuffix);
  for (int n = 2; fs::exists(folder / name); ++n) name = fmt::format("{}{}-{}-{}{}", kPrefix, stamp, n, kind, kSuffix);
  const fs::path target = folder / name;
  // Written under another name and renamed once checked: a backup under its own name is
  // always whole.
  const fs::path partial = folder / (name + ".partial");
  auto remove_partial = [&] {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(fs::path(partial) += suffix, error);
  };
  remove_partial();
  if (auto copied = CopyAndCheck(**lease, partial); !copied) {
    remove_partial();
    return std::unexpected(Wrap("не удалось создать резервную копию", copied.error()));
  }
  fs::rename(partial, target, error);
  if (error) {
    std::string reason = error.message();
    remove_partial();
    return Fail(fmt::format("не удалось создать резервную копию: {}", reason));
  }
  auto file = ParseName(name);
  file->bytes = static_cast<int64_t>(fs::file_size(target, error));
  LogStamped("STORAGE", fmt::format("Резервная копия создана: {} ({} байт)", Utf8FromPath(target), file->bytes));
  return *file;
}

Result<std::vector<BackupFile>> ListBackups() {
  fs::path folder = BackupFolder();
  if (folder.empty()) return Fail(NotConnected());
  std::vector<BackupFile> files;
  std::error_code error;
  if (!fs::exists(folder, error)) return files;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    auto file = ParseName(Utf8FromPath(entry.path().filename()));
    if (!file) continue;
    file->bytes = static_cast<int64_t>(entry.file_size(error));
    files.push_back(std::move(*file));
  }
  if (error) return Fail(fmt::format("не удалось прочитать папку {}: {}", Utf8FromPath(folder), error.message()));
  // Newest first; of copies made in the same second the later has the longer name ("-2").
  std::ranges::sort(files, [](const BackupFile& a, const BackupFile& b) {
    return std::tuple(a.stamp, a.name.size(), a.name) > std::tuple(b.stamp, b.name.size(), b.name);
  });
  return files;
}

namespace {

// The ISO week ("2026-09") of a stamp's day, the week's year being that of its Thursday.
// Computed, since not every C library's strftime knows %G and %V.
std::string IsoWeek(const std::string& stamp) {
  using namespace std::chrono;
  int y = 0;
  unsigned m = 0, d = 0;
  std::sscanf(stamp.c_str(), "%4d-%2u-%2u", &y, &m, &d);
  sys_days day{year{y} / month{m} / d};
  sys_days thursday = day + days{4 - static_cast<int>(weekday{day}.iso_encoding())};
  year week_year = year_month_day{thursday}.year();
  auto week = (thursday - sys_days{week_year / January / 1}).count() / 7 + 1;
  return fmt::format("{}-{:02}", static_cast<int>(week_year), week);
}

}  // namespace

std::vector<std::string> ExpiredDailyBackups(const std::vector<BackupFile>& files, size_t daily, size_t weekly) {
  std::vector<const BackupFile*> dailies;
  for (const auto& file : files)
    if (file.kind == kBackupDaily) dailies.push_back(&file);
  std::ranges::sort(dailies, [](const BackupFile* a, const BackupFile* b) { return a->name > b->name; });
  std::vector<std::string> expired;
  // Beyond the daily copies, the newest copy of each older calendar week (ISO weeks) is
  // kept as that week's copy.
  std::set<std::string> covered;
  size_t kept_weekly = 0;
  for (size_t i = 0; i < dailies.size(); ++i) {
    std::string week = IsoWeek(dailies[i]->stamp);
    if (i < daily) {
      covered.insert(week);
      continue;
    }
    if (kept_weekly < weekly && covered.insert(week).second) {
      ++kept_weekly;
      continue;
    }
    expired.push_back(dailies[i]->name);
  }
  return expired;
}

Status PruneDailyBackups(size_t daily, size_t weekly) {
  std::lock_guard lock(backup_mu);
  auto files = ListBackups();
  if (!files) return std::unexpected(files.error());
  fs::path folder = BackupFolder();
  for (const auto& name : ExpiredDailyBackups(*files, daily, weekly)) {
    std::error_code error;
    if (!fs::remove(folder / name, error) && error)
      return Fail(fmt::format("не удалось удалить старую копию {}: {}", name, error.message()));
  }
  return Ok();
}

}  // namespace vorn::storage
