#pragma once
// The cron timer: one thread that sleeps until the next firing of any of its jobs and then
// starts each due job on a thread of its own, so a long run never delays the others and
// overlaps with its own next firing.
//
// Thread safety: every member may be called from any thread except Stop, which must not be
// called from inside a job (it waits for the running jobs).
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "core/error.h"
#include "engine/cron.h"

namespace vorn {

class CronTimer {
 public:
  CronTimer();
  ~CronTimer();  // stops the timer and waits for running jobs
  CronTimer(const CronTimer&) = delete;
  CronTimer& operator=(const CronTimer&) = delete;

  // Adds a job firing on `expression` (see cron.h); the expression's error when rejected.
  // The job must catch what it throws.
  Status Add(std::string_view expression, std::function<void()> job);
  // Starts the timer thread (nothing happens while it is running already).
  void Start();
  // Stops the timer thread and waits until every running job has ended.
  void Stop();

 private:
  struct Entry {
    CronSchedule schedule;
    std::function<void()> job;
    std::optional<CronClock::time_point> next;
  };
  // Jobs still running; shared with each job thread so that it outlives the timer.
  struct Running {
    std::mutex mu;
    std::condition_variable ended;
    int count = 0;
  };

  void loop();
  void launch(const std::function<void()>& job);

  std::mutex mu_;
  std::condition_variable wake_;
  std::vector<Entry> entries_;
  bool stopping_ = false;
  bool changed_ = false;
  std::thread thread_;
  std::shared_ptr<Running> running_;
};

}  // namespace vorn
