// Cron expressions: which are accepted, when they fire next in local time, and the errors
// of the rejected ones.
#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/datetime.h"
#include "engine/cron.h"

namespace vorn {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Converts a local wall-clock text to a time point through its Unix seconds. The result of
// ParseLocalDateTime is taken with value() unchecked, so every literal passed here must parse.
CronClock::time_point Local(const char* text) {
  return CronClock::from_time_t(static_cast<std::time_t>(ParseLocalDateTime(text).value().unix_seconds));
}

// Cuts the time point to whole seconds before formatting it in local time, so no expected string
// ever shows a fraction of a second.
std::string LocalText(CronClock::time_point t) {
  return FormatDateTime(LocalTime(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count()),
                        "%Y-%m-%d %H:%M:%S");
}

// Turns all three outcomes into one comparable string: a parse error becomes "ошибка: " plus its
// text, a schedule that never fires becomes "никогда", and otherwise the result is the local time
// of the next firing.
std::string Next(const std::string& expression, CronClock::time_point after) {
  auto schedule = ParseCron(expression);
  if (!schedule) return "ошибка: " + schedule.error().Text();
  auto next = NextFiring(*schedule, after);
  return next ? LocalText(*next) : "никогда";
}

TEST(Cron, NextFiringInLocalTime) {
  // Saturday, 14 March 2026.
  const auto from = Local("2026-03-14 10:15:30");
  struct Case {
    const char* expression;
    const char* next;
  };
  // Worked cases: "15-20/2" selects seconds 15, 17 and 19, and since :30 is past them the next
  // match is 10:16:15. "10/20" gives 10, 30 and 50, and 30 is not strictly after 10:15:30, so the
  // answer is 10:15:50. "1/2" in the weekday field gives 1, 3 and 5, so the first match is Monday
  // the 16th.
  const Case cases[] = {
      {"* * * * * *", "2026-03-14 10:15:31"},
      {"0 */5 * * * *", "2026-03-14 10:20:00"},
      {"30 15 10 * * *", "2026-03-15 10:15:30"},  // strictly after the moment itself
      {"15-20/2 * * * * *", "2026-03-14 10:16:15"},
      {"10/20 * * * * *", "2026-03-14 10:15:50"},
      {"0 0,45 9-11 * * *", "2026-03-14 10:45:00"},
      {"0 0 12 * * MON-FRI", "2026-03-16 12:00:00"},
      {"0 0 0 * * sun", "2026-03-15 00:00:00"},
      {"0 0 0 * * 7", "2026-03-15 00:00:00"},
      {"0 0 0 * * 1/2", "2026-03-16 00:00:00"},  // Monday, Wednesday, Friday only
      {"0 0 0 * * 5-7", "2026-03-15 00:00:00"},
      {"0 0 0 1 JAN ?", "2027-01-01 00:00:00"},
      {"0 0 9 1,15 * ?", "2026-03-15 09:00:00"},
      {"0 0 0 1 jun-aug *", "2026-06-01 00:00:00"},
      // Both day fields restricted: either one matching is enough.
      {"0 0 0 13 * FRI", "2026-03-20 00:00:00"},
      {"0 0 0 13 * ?", "2026-04-13 00:00:00"},
      {"0 0 0 29 2 *", "2028-02-29 00:00:00"},
      {"0 0 0 30 2 *", "никогда"},
      {"@hourly", "2026-03-14 11:00:00"},
      {"@daily", "2026-03-15 00:00:00"},
      {"@midnight", "2026-03-15 00:00:00"},
      {"@weekly", "2026-03-15 00:00:00"},
      {"@monthly", "2026-04-01 00:00:00"},
      {"@YEARLY", "2027-01-01 00:00:00"},
      {"@annually", "2027-01-01 00:00:00"},
      {"  0  0  3 * * *  ", "2026-03-15 03:00:00"},
  };
  // Streaming the expression names the failing row of the table.
  for (const auto& c : cases) EXPECT_EQ(Next(c.expression, from), c.next) << c.expression;
  // Sub-second moments still fire at whole seconds.
  EXPECT_EQ(Next("* * * * * *", from + 999ms), "2026-03-14 10:15:31");
}

// An @every schedule keeps the 250 ms of the starting moment, while field expressions land on
// whole seconds.
TEST(Cron, EveryAddsItsIntervalToTheMoment) {
  const auto from = Local("2026-03-14 10:15:30") + 250ms;
  struct Case {
    const char* expression;
    std::chrono::milliseconds interval;
  };
  // Units and fractions combine: "1m0.5s" is 60000 + 500 = 60500 ms, and "1.5s" is 1500 ms.
  const Case cases[] = {
      {"@every 1h30m", 90min}, {"@every 90s", 90s},   {"@every 500ms", 500ms},
      {"@every 1.5s", 1500ms}, {"@EVERY 2h", 2h},     {"@every 1m0.5s", 60500ms},
  };
  for (const auto& c : cases) {
    auto schedule = ParseCron(c.expression);
    // ASSERT stops the test at the first unparsable case, so *schedule is never read from an
    // error.
    ASSERT_TRUE(schedule) << c.expression << ": " << schedule.error().Text();
    EXPECT_EQ(NextFiring(*schedule, from), from + c.interval) << c.expression;
  }
}

// Each message is matched as a substring, so short entries such as "содержит полей: 7" check only
// the part that matters.
TEST(Cron, RejectsMalformedExpressionsWithTheReason) {
  struct Case {
    const char* expression;
    const char* error;
  };
  const Case cases[] = {
      {"", "пустое cron-выражение"},
      {"0 */5 * * *", "cron-выражение '0 */5 * * *' содержит полей: 5, ожидается 6 (секунды, минуты, часы, день месяца, "
                      "месяц, день недели)"},
      {"* * * * * * *", "содержит полей: 7"},
      {"60 * * * * *", "значение 60 вне диапазона 0-59 в поле «секунды»"},
      {"* * 24 * * *", "значение 24 вне диапазона 0-23 в поле «часы»"},
      {"* * * 0 * *", "значение 0 вне диапазона 1-31 в поле «день месяца»"},
      {"* * * * 13 *", "в поле «месяц»"},
      {"* * * * * 8", "в поле «день недели»"},
      {"* * * * FOO *", "неверное значение 'FOO' в поле «месяц»"},
      {"* * * * * MON-", "неверное значение '' в поле «день недели»"},
      {"*/0 * * * * *", "неверный шаг '0' в поле «секунды»"},
      {"*/x * * * * *", "неверный шаг 'x'"},
      {"5-1 * * * * *", "начало диапазона 5 больше конца 1 в поле «секунды»"},
      {"1,,2 * * * * *", "пустой элемент списка в поле «секунды»"},
      {"@often", "неизвестный дескриптор @often"},
      {"@daily 5", "после @daily ничего не ожидается"},
      {"@every", "после @every ожидается одна длительность"},
      {"@every 5", "неверная длительность '5'"},
      {"@every 1x", "неверная длительность '1x'"},
      {"@every 1..5s", "неверная длительность"},
      {"@every 0s", "меньше одной миллисекунды"},
      {"@every 100us", "меньше одной миллисекунды"},
  };
  for (const auto& c : cases) {
    auto schedule = ParseCron(c.expression);
    // error() is read only after the parse is known to have failed.
    ASSERT_FALSE(schedule) << c.expression;
    EXPECT_THAT(schedule.error().Text(), HasSubstr(c.error)) << c.expression;
  }
  // A number beyond any real (over 308 digits) is refused like any other bad duration.
  const std::string endless = "@every " + std::string(400, '7') + "m";
  auto schedule = ParseCron(endless);
  ASSERT_FALSE(schedule);
  // Only the generic prefix is checked, so the message may quote the long text in any form.
  EXPECT_THAT(schedule.error().Text(), HasSubstr("неверная длительность"));
}

#ifndef _WIN32  // TZ rules in the POSIX form are read by POSIX C libraries only
// Across the spring change of clocks a wall-clock time that does not exist is skipped and
// hours count in wall-clock time.
TEST(Cron, FollowsDaylightSavingChanges) {
  // The current TZ is copied into a string before setenv, because setenv may invalidate the
  // pointer that getenv returned.
  const char* saved = std::getenv("TZ");
  std::string previous = saved ? saved : "";
  // POSIX rule: standard time one hour ahead of UTC, and summer time from the last Sunday of March
  // (02:00) to the last Sunday of October (03:00). In 2026 these fall on 29 March and 25 October.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  // tzset makes the C library reread TZ, so Local and LocalText convert with the new rule.
  tzset();
  // On 29 March 02:30 does not exist, so the daily firing skips to the 30th.
  EXPECT_EQ(Next("0 30 2 * * *", Local("2026-03-28 12:00:00")), "2026-03-30 02:30:00");
  // From 01:30 the next whole hour would be 02:00, which is skipped, so the answer is 03:00.
  EXPECT_EQ(Next("0 0 * * * *", Local("2026-03-29 01:30:00")), "2026-03-29 03:00:00");
  // The repeated hour in October does not shift a noon firing.
  EXPECT_EQ(Next("0 0 12 * * *", Local("2026-10-24 13:00:00")), "2026-10-25 12:00:00");
  // The checks above use EXPECT rather than ASSERT, so this restore is always reached. A TZ that
  // was not set is removed instead of being set to an empty value.
  if (saved) setenv("TZ", previous.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}
#endif

}  // namespace
}  // namespace vorn
