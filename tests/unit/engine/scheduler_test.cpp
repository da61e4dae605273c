// The scheduler of the configured schedules: what it logs when it starts, what one run of a
// job does and logs, and real firings that call a procedure writing into the database.
#include <gmock/gmock.h>

#include <chrono>
#include <regex>
#include <thread>

#include "database_fixture.h"
#include "engine/scheduler.h"

namespace vorn::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A scheduler object with the given cron expression and an ON_CRON rule holding the calls.
ObjectMetadata Schedule(std::string name, std::string expression, std::vector<LogicAction> calls) {
  ObjectMetadata schedule = Object(std::move(name), object_type::kScheduler);
  schedule.CronExpression = std::move(expression);
  schedule.Rules.push_back(Rule("ON_CRON", std::move(calls)));
  return schedule;
}

// A tag as the console shows it, in its colour.
std::string Tag(const std::string& tag, const char* colour) { return "[\x1b[" + std::string(colour) + "m" + tag + "\x1b[0m] "; }
// Magenta for ordinary lines, red for errors and green for success.
const std::string kCron = Tag("CRON", "35");
const std::string kCronError = Tag("CRON ERROR", "31");
const std::string kCronOk = Tag("CRON OK", "32");

using SchedulerTest = LogicTest;

TEST_F(SchedulerTest, WithoutSchedulesTheTimerIsNotStarted) {
  // NewScheduler gives a scheduler that holds a timer, unlike Scheduler{} below.
  Scheduler scheduler = NewScheduler();
  testing::internal::CaptureStdout();
  scheduler.Start(GlobalRegistry());
  std::string out = testing::internal::GetCapturedStdout();
  // With nothing registered, Start says so and does not start the timer.
  EXPECT_THAT(out, HasSubstr(kCron + "Нет активных расписаний в DSL.\n"));
  EXPECT_THAT(out, Not(HasSubstr("Планировщик успешно запущен.")));
  scheduler.Stop();

  // A scheduler holding no timer does nothing at all.
  ASSERT_TRUE(GlobalRegistry().Register(Schedule("Ночной", "0 0 3 * * *", {})));
  testing::internal::CaptureStdout();
  // Even with a schedule registered, a scheduler without a timer prints nothing.
  Scheduler{}.Start(GlobalRegistry());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SchedulerTest, StartLogsEachScheduleAddedSkippedOrRefused) {
  ASSERT_TRUE(GlobalRegistry().Register(Schedule("БезВыражения", "", {})));
  // Only five fields: six are expected, the first being seconds.
  ASSERT_TRUE(GlobalRegistry().Register(Schedule("ПятьПолей", "0 */5 * * *", {})));
  ASSERT_TRUE(GlobalRegistry().Register(Schedule("Ночной", "0 30 2 * * *", {})));
  Scheduler scheduler = NewScheduler();
  testing::internal::CaptureStdout();
  scheduler.Start(GlobalRegistry());
  // Stopped before the output is read, so no firing adds to it.
  scheduler.Stop();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, HasSubstr(kCron + "Пропуск БезВыражения: отсутствует cron-выражение\n"));
  EXPECT_THAT(out, HasSubstr(kCronError + "Ошибка добавления ПятьПолей: cron-выражение '0 */5 * * *' содержит полей: 5, "
                                          "ожидается 6"));
  EXPECT_THAT(out, HasSubstr(kCron + "Расписание добавлено: Ночной (0 30 2 * * *)\n"));
  EXPECT_THAT(out, HasSubstr(kCron + "Планировщик успешно запущен.\n"));
  // Every line is stamped with the cyan local time.
  EXPECT_TRUE(std::regex_search(out, std::regex("^\\[\x1b\\[36m[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\x1b\\[0m\\] "))) << out;
}

TEST_F(SchedulerTest, OneRunLogsItsOutcome) {
  // The procedure is found both with and without the "Процедура." prefix.
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Пересчет", {Calc("x", "1")})));
  struct Case {
    const char* name;
    std::vector<LogicAction> calls;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Успешный",
       {Call("Процедура.Пересчет", "")},
       {"Вызов процедуры: Процедура.Пересчет", kCronOk + "Задача 'Успешный' успешно завершена.\n"}},
      // Errors are collected and the run goes on with its next statements.
      {"Пропавший",
       {Call("Нет", ""), Statement("НЕИЗВЕСТНО"), Call("Пересчет", "")},
       {"Вызов процедуры: Пересчет\n",
        kCronError + "Ошибки при выполнении 'Пропавший': [Ошибка при выполнении ВЫЗВАТЬ: процедура Нет не найдена в "
                     "реестре Оператор НЕИЗВЕСТНО не поддерживается]\n"}},
      // A reserved flag holding text unwinds out of the run.
      {"Упавший",
       {Calc("_is_returned", "'да'")},
       {Tag("CRASH", "31") + "КРИТИЧЕСКАЯ ОШИБКА (PANIC) в расписании 'Упавший': "}},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    // Runs once, at once, whatever the cron expression says.
    RunScheduledJob(Schedule(c.name, "@hourly", c.calls));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr(kCron + "Запуск фоновой задачи: '" + c.name + "'\n")) << c.name;
    for (const auto& line : c.lines) EXPECT_THAT(out, HasSubstr(line)) << c.name;
  }
  // Without an "ON_CRON" rule a run only announces itself.
  ObjectMetadata bare = Schedule("Пустой", "@hourly", {});
  // Without rules, the run has nothing to execute.
  bare.Rules.clear();
  testing::internal::CaptureStdout();
  RunScheduledJob(bare);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, HasSubstr("Запуск фоновой задачи: 'Пустой'"));
  EXPECT_THAT(out, Not(HasSubstr("CRON OK")));
}

using ScheduledJobTest = DatabaseTest;

// Counts stores named "Ночной", or -1 if the query returned no row.
int64_t NightlyStores() {
  auto rows = Select("SELECT COUNT(*) AS n FROM \"Склады\" WHERE \"Наименование\" = 'Ночной'");
  return rows.empty() ? -1 : Get(rows[0], "n").AsInt();
}

TEST_F(ScheduledJobTest, FiresRepeatedlyUntilStopped) {
  // Each firing creates and saves one store, so the count tracks the number of runs.
  ASSERT_TRUE(GlobalRegistry().Register(Procedure("Отметить", {Calc("Новый", "СОЗДАТЬ(Склады)"),
                                                               Calc("Новый.Наименование", "'Ночной'"),
                                                               Calc("ok", "ЗАПИСАТЬ(Новый)")})));
  // An interval expression rather than cron fields.
  ASSERT_TRUE(GlobalRegistry().Register(Schedule("Частый", "@every 100ms", {Call("Отметить", "")})));
  Scheduler scheduler = NewScheduler();
  testing::internal::CaptureStdout();
  scheduler.Start(GlobalRegistry());
  // Generous: the machine may be busy; two firings are due after 0.2 s.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 20 ms until two runs have saved or 30 s have passed.
  while (NightlyStores() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  scheduler.Stop();
  // Counted right after Stop returns.
  int64_t after_stop = NightlyStores();
  // Three intervals' time: any firing after Stop would raise the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int64_t later = NightlyStores();
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_GE(after_stop, 2);
  // An equal count shows Stop waited for a running job and no later one fired.
  EXPECT_EQ(later, after_stop) << "a job ran after Stop returned";
  EXPECT_THAT(out, HasSubstr(kCron + "Расписание добавлено: Частый (@every 100ms)\n"));
  EXPECT_THAT(out, HasSubstr(kCron + "Запуск фоновой задачи: 'Частый'\n"));
  EXPECT_THAT(out, HasSubstr("Выполнение расписания Частый"));
  EXPECT_THAT(out, HasSubstr(kCronOk + "Задача 'Частый' успешно завершена.\n"));
  EXPECT_THAT(out, Not(HasSubstr("CRON ERROR")));
}

}  // namespace
}  // namespace vorn::test
