#pragma once
// The scheduler of the configured schedules ("SCHEDULER" objects): each schedule's rule
// "ON_CRON" runs whenever its cron expression fires, on a thread of its own, in a fresh
// context acting as "system" in the role "scheduler".
#include <memory>

#include "engine/cron_timer.h"
#include "metadata/metadata.h"
#include "metadata/registry.h"

namespace vorn {

struct Scheduler {
  std::unique_ptr<CronTimer> cron;

  // Adds one job per schedule of `registry` (each with its own copy of the schedule) and
  // starts the timer; logs every schedule added or refused. Without schedules the timer is
  // not started.
  void Start(Registry& registry);
  // Stops the timer and waits for the running jobs.
  void Stop();
};

Scheduler NewScheduler();

// One firing of `schedule`: runs its first "ON_CRON" rule and logs the outcome; nothing
// escapes it.
void RunScheduledJob(const ObjectMetadata& schedule);

}  // namespace vorn
