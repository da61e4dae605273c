#pragma once
// The daily backup while the server runs: at start and then every hour, a copy of the
// database is made when none of the kind "daily" bears today's date, and the daily copies
// beyond the last 14 days and 4 weeks are deleted.
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "storage/maintenance.h"

namespace vorn::app {

inline constexpr size_t kDailyBackupsKept = 14;
inline constexpr size_t kWeeklyBackupsKept = 4;

// Whether none of `files` is a daily backup made on the local date of `now`.
bool DailyBackupDue(const std::vector<storage::BackupFile>& files, std::time_t now);

// Makes today's daily backup when it is due and deletes the expired ones; logs failures.
void RunDailyBackup();

class DailyBackups {
 public:
  DailyBackups() = default;
  DailyBackups(const DailyBackups&) = delete;
  DailyBackups& operator=(const DailyBackups&) = delete;
  ~DailyBackups() { Stop(); }
  // Starts the thread that checks at once and then every `period`.
  void Start(std::chrono::seconds period = std::chrono::hours(1));
  // Ends the thread, after the backup it may be making.
  void Stop();

 private:
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vorn::app
