/*
 * Turns each configured schedule into a cron job and runs its ON_CRON rule when the job fires.
 * Start registers one job per schedule that has a cron expression, each job holding its own copy
 * of the schedule, and then starts the timer; Stop halts it. Every firing goes through
 * RunScheduledJob, which catches anything thrown, and then runJob, which runs the statements under
 * the job runner rules and logs either the collected errors or success.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/log.h"
#include "core/log_value.h"
#include "engine/context.h"
#include "engine/statements.h"

namespace vorn {
namespace {

void runJob(const ObjectMetadata& schedule) {
  LogStamped("CRON", fmt::format("Запуск фоновой задачи: '{}'", schedule.Name));
  auto rule = std::find_if(schedule.Rules.begin(), schedule.Rules.end(),
                           [](const LogicRule& r) { return r.Event == "ON_CRON"; });
  // A schedule without an ON_CRON rule does nothing and logs no outcome; only the first such rule
  // runs.
  if (rule == schedule.Rules.end()) return;
  auto context = NewContext(schedule, "system", "scheduler");
  context->Log("Выполнение расписания " + schedule.Name);
  // Statement errors are collected and the run goes on; only a limit of the engine stops it.
  if (auto ran = RunStatements(*context, rule->Actions, JobRunnerRules()); !ran)
    context->AddError(ran.error().Text());
  if (!context->Errors().empty())
    LogStamped("CRON ERROR", fmt::format("Ошибки при выполнении '{}': {}", schedule.Name, LogValue(ErrorsText(*context))));
  else
    LogStamped("CRON OK", fmt::format("Задача '{}' успешно завершена.", schedule.Name));
}

}  // namespace

void RunScheduledJob(const ObjectMetadata& schedule) {
  // Both catch branches log through this one line, so no exception reaches the timer thread; catch
  // (...) covers throws that are not std::exception.
  auto crash = [&](std::string_view failure) {
    LogStamped("CRASH", fmt::format("КРИТИЧЕСКАЯ ОШИБКА (PANIC) в расписании '{}': {}", schedule.Name, LogValue(failure)));
  };
  try {
    runJob(schedule);
  } catch (const std::exception& failure) {
    crash(failure.what());
  } catch (...) {
    crash("неизвестный сбой");
  }
}

Scheduler NewScheduler() { return Scheduler{std::make_unique<CronTimer>()}; }

void Scheduler::Start(Registry& registry) {
  // Without a timer, Start does nothing at all.
  if (!cron) return;
  auto schedules = registry.GetAllByType(object_type::kScheduler);
  if (schedules.empty()) {
    LogStamped("CRON", "Нет активных расписаний в DSL.");
    return;
  }
  for (const auto& schedule : schedules) {
    // An empty expression never reaches the timer; an expression the timer refuses is logged, and
    // the remaining schedules are still added.
    if (schedule.CronExpression.empty()) {
      LogStamped("CRON", fmt::format("Пропуск {}: отсутствует cron-выражение", schedule.Name));
      continue;
    }
    auto added = cron->Add(schedule.CronExpression, [schedule] { RunScheduledJob(schedule); });
    if (!added)
      LogStamped("CRON ERROR", fmt::format("Ошибка добавления {}: {}", schedule.Name, added.error().Text()));
    else
      LogStamped("CRON", fmt::format("Расписание добавлено: {} ({})", schedule.Name, schedule.CronExpression));
  }
  // The timer starts even when every schedule was skipped or refused, as long as the registry had
  // one.
  cron->Start();
  LogStamped("CRON", "Планировщик успешно запущен.");
}

void Scheduler::Stop() {
  if (cron) cron->Stop();
}

}  // namespace vorn
