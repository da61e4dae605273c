#pragma once
// Cron expressions of the schedules: six fields, seconds first (seconds, minutes, hours,
// day of month, month, day of week), each a comma-separated list of "*", "?", values,
// ranges "a-b" and steps "/n", with month (JAN-DEC) and weekday (SUN-SAT) names in any
// case; or one of the descriptors @yearly (@annually), @monthly, @weekly, @daily
// (@midnight), @hourly and "@every <duration>" ("1h30m", "90s", "500ms").
// Firings are computed in the local time zone.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.h"

namespace vorn {

using CronClock = std::chrono::system_clock;

// Each field is a bit set: bit n stands for the value n (days 1-31, months 1-12, weekdays
// 0-6 with 0 = Sunday).
struct CronSchedule {
  uint64_t seconds = 0, minutes = 0, hours = 0, days = 0, months = 0, weekdays = 0;
  // Whether the day fields were written as "*" or "?": when both are restricted a day
  // matches if either of them does, otherwise both must.
  bool any_day = false, any_weekday = false;
  // "@every": a fixed interval instead of the fields.
  std::optional<std::chrono::milliseconds> every;
};

// Reads an expression; a clear Russian error names what is wrong.
Result<CronSchedule> ParseCron(std::string_view expression);

// The first firing strictly after `after` (whole seconds for field expressions; `after` plus
// the interval for "@every"); none when the fields never match within five years
// (for instance 30 February).
std::optional<CronClock::time_point> NextFiring(const CronSchedule& schedule, CronClock::time_point after);

// Reads a duration of one or more numbers with units h, m, s, ms, us, ns ("1h30m", "1.5s").
Result<std::chrono::milliseconds> ParseCronDuration(std::string_view text);

}  // namespace vorn
