/*
 * Checks for and makes the daily backup: RunDailyBackup lists backups, asks DailyBackupDue whether
 * a daily copy already bears today's local date, then creates one and prunes, logging and stopping
 * at the first failure. DailyBackups runs it on a thread, with mu_ guarding stopping_.
 */
#include "app/backups.h"

#include <fmt/format.h>

#include "core/log.h"
#include "storage/maintenance.h"

namespace vorn::app {

bool DailyBackupDue(const std::vector<storage::BackupFile>& files, std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  char today[16];
  // A file counts as today's only when its stamp begins with this local YYYY-MM-DD text.
  std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
  for (const auto& file : files)
    if (file.kind == storage::kBackupDaily && file.stamp.starts_with(today)) return false;
  return true;
}

void RunDailyBackup() {
  auto files = storage::ListBackups();
  if (!files) {
    LogStamped("ERROR", "Ежедневная резервная копия: " + files.error().message);
    return;
  }
  if (!DailyBackupDue(*files, std::time(nullptr))) return;
  if (auto made = storage::CreateBackup(storage::kBackupDaily); !made) {
    LogStamped("ERROR", "Ежедневная резервная копия: " + made.error().message);
    return;
  }
  if (auto pruned = storage::PruneDailyBackups(kDailyBackupsKept, kWeeklyBackupsKept); !pruned)
    LogStamped("ERROR", "Ежедневная резервная копия: " + pruned.error().message);
}

void DailyBackups::Start(std::chrono::seconds period) {
  // Joining any earlier thread first lets Start be called again, since assigning over a joinable
  // std::thread terminates.
  Stop();
  stopping_ = false;
  thread_ = std::thread([this, period] {
    std::unique_lock lock(mu_);
    while (!stopping_) {
      // The lock is released during the backup so Stop can set stopping_ meanwhile; the predicate
      // wait ends early on that and ignores spurious wakeups.
      lock.unlock();
      RunDailyBackup();
      lock.lock();
      wake_.wait_for(lock, period, [this] { return stopping_; });
    }
  });
}

void DailyBackups::Stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace vorn::app
