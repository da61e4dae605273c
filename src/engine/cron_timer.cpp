/*
 * Runs cron jobs from one timer thread. Add parses an expression and stores its next firing; Start
 * launches loop, which under mu_ fires every due entry, computes its next firing, and sleeps until
 * the earliest one or until Add or Stop wakes it. Each job runs on a detached thread counted in
 * the shared Running block, and Stop waits for that count to reach zero.
 */
#include "engine/cron_timer.h"

#include <fmt/format.h>

#include "core/log.h"

namespace vorn {

CronTimer::CronTimer() : running_(std::make_shared<Running>()) {}

CronTimer::~CronTimer() { Stop(); }

Status CronTimer::Add(std::string_view expression, std::function<void()> job) {
  auto schedule = ParseCron(expression);
  if (!schedule) return std::unexpected(schedule.error());
  std::lock_guard lock(mu_);
  Entry entry{*schedule, std::move(job), NextFiring(*schedule, CronClock::now())};
  entries_.push_back(std::move(entry));
  changed_ = true;
  // changed_ with the notification makes the loop rescan and recompute its deadline, which may now
  // be earlier.
  wake_.notify_all();
  return Ok();
}

void CronTimer::Start() {
  std::lock_guard lock(mu_);
  if (thread_.joinable()) return;
  stopping_ = false;
  // Firings missed while the timer was stopped are not caught up.
  auto now = CronClock::now();
  for (auto& entry : entries_) entry.next = NextFiring(entry.schedule, now);
  thread_ = std::thread([this] { loop(); });
}

void CronTimer::Stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    wake_.notify_all();
  }
  // Joining from the timer thread itself would throw std::system_error, so that case only sets the
  // flag.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  std::unique_lock lock(running_->mu);
  running_->ended.wait(lock, [&] { return running_->count == 0; });
}

void CronTimer::loop() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    auto now = CronClock::now();
    std::optional<CronClock::time_point> earliest;
    for (auto& entry : entries_) {
      // A due entry is relaunched from now, so firings missed during a long sleep collapse into a
      // single run.
      if (entry.next && *entry.next <= now) {
        launch(entry.job);
        entry.next = NextFiring(entry.schedule, now);
      }
      if (entry.next && (!earliest || *entry.next < *earliest)) earliest = entry.next;
    }
    changed_ = false;
    auto woken = [&] { return stopping_ || changed_; };
    if (earliest) wake_.wait_until(lock, *earliest, woken);
    else wake_.wait(lock, woken);
  }
}

void CronTimer::launch(const std::function<void()>& job) {
  auto running = running_;
  {
    std::lock_guard lock(running->mu);
    // The count rises before the thread starts, so Stop cannot see zero while a job is still being
    // started.
    ++running->count;
  }
  try {
    std::thread([running, job] {
      job();
      std::lock_guard lock(running->mu);
      if (--running->count == 0) running->ended.notify_all();
    }).detach();
  } catch (const std::system_error& failure) {
    std::lock_guard lock(running->mu);
    --running->count;
    LogStamped("CRON ERROR", fmt::format("Не удалось запустить фоновую задачу: {}", failure.what()));
  }
}

}  // namespace vorn
