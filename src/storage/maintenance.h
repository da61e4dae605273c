#pragma once
// Keeping the database file safe: backups made while the system runs, and the orderly
// close at the end of the process.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace vorn::storage {

// Ends the use of the database before the process ends: writes the write-ahead log back
// into the database file (a TRUNCATE checkpoint, waiting for the writer in flight) and
// closes the handle; calls still running finish on the old handle. Prints the stamped
// STORAGE line "База данных закрыта." Errors: the checkpoint's (the handle is closed anyway).
Status Close();

// The kinds of backup, the last part of a backup's file name.
inline constexpr std::string_view kBackupDaily = "daily";                   // once a day while running
inline constexpr std::string_view kBackupBeforeSchemaChange = "schema";     // before SyncSchema changes a table
inline constexpr std::string_view kBackupManual = "manual";                 // asked for by an administrator

// A backup file "vorn-YYYY-MM-DD-HHMMSS[-N]-<kind>.db" in the backup folder.
struct BackupFile {
  std::string name;     // the file name
  std::string kind;     // one of the kinds above
  std::string stamp;    // "YYYY-MM-DD-HHMMSS", local time of its making
  std::time_t created = 0;
  int64_t bytes = 0;
};

// The folder "backups" beside the open database file; empty when not connected or the
// database lives in memory.
std::filesystem::path BackupFolder();

// Copies the open database into a new file of the backup folder with SQLite's online
// backup (one consistent snapshot; reads and writes go on meanwhile), makes the copy a
// file of its own (no write-ahead log), checks it with PRAGMA integrity_check and only
// then gives it its name. Errors: "не удалось создать резервную копию: %w" (nothing is
// left behind).
Result<BackupFile> CreateBackup(std::string_view kind);

// The backups in the folder, newest first (files named otherwise are not listed).
Result<std::vector<BackupFile>> ListBackups();

// Of the daily backups among `files`, the names to delete so that the newest `daily`
// remain, plus the newest copy of each of the `weekly` calendar weeks before them.
std::vector<std::string> ExpiredDailyBackups(const std::vector<BackupFile>& files, size_t daily, size_t weekly);

// Deletes the expired daily backups; the other kinds are kept until deleted by hand.
Status PruneDailyBackups(size_t daily, size_t weekly);

}  // namespace vorn::storage
