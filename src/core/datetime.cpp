/*
 * Converts unix instants to DateTime values in the process's local time zone and back, and formats
 * them. LocalTime takes the offset and zone abbreviation from the C library's local breakdown.
 * Formatting adds the stored offset to the instant and breaks the sum down arithmetically as UTC.
 * The text therefore shows the wall time recorded in the DateTime and does not look the zone up
 * again. ParseLocalDateTime goes the other way through mktime, and OffsetText and FractionText
 * build the shared text pieces.
 */
#include "core/datetime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

namespace vorn {
namespace {

std::tm LocalTm(int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// Works from the absolute value, drops leftover seconds and builds hours and minutes. For example,
// 10800 gives "+0300" or "+03:00", and -12600 gives "-0330".
std::string OffsetText(int32_t offset_seconds, bool colon) {
  char sign = offset_seconds < 0 ? '-' : '+';
  int32_t a = offset_seconds < 0 ? -offset_seconds : offset_seconds;
  return colon ? fmt::format("{}{:02}:{:02}", sign, a / 3600, a / 60 % 60)
               : fmt::format("{}{:02}{:02}", sign, a / 3600, a / 60 % 60);
}

// 250000000 is padded to nine digits and trailing zeros are cut, giving ".25"; zero nanoseconds
// give no fraction at all.
std::string FractionText(int32_t nanos) {
  if (nanos == 0) return "";
  std::string digits = fmt::format("{:09}", nanos);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return "." + digits;
}

// The calendar fields of an instant in UTC. Computed rather than asked of gmtime, which on
// Windows refuses instants before 1970.
std::tm UtcFields(int64_t unix_seconds) {
  using namespace std::chrono;
  // floor<days> rounds toward the past, so -1 becomes 1969-12-31 23:59:59 with tm_wday 3
  // (c_encoding counts Sunday as 0) and tm_yday 364.
  sys_seconds instant{seconds{unix_seconds}};
  sys_days day = floor<days>(instant);
  year_month_day date{day};
  hh_mm_ss time{instant - day};
  std::tm tm{};
  tm.tm_year = static_cast<int>(date.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  tm.tm_hour = static_cast<int>(time.hours().count());
  tm.tm_min = static_cast<int>(time.minutes().count());
  tm.tm_sec = static_cast<int>(time.seconds().count());
  tm.tm_wday = static_cast<int>(weekday{day}.c_encoding());
  tm.tm_yday = static_cast<int>((day - sys_days{date.year() / January / 1}).count());
  return tm;
}

}  // namespace

DateTime LocalTime(int64_t unix_seconds, int32_t nanos) {
  std::tm tm = LocalTm(unix_seconds);
  DateTime t;
  t.unix_seconds = unix_seconds;
  t.nanos = nanos;
#ifdef _WIN32
  // Windows' struct tm has neither the offset nor the zone's abbreviation: the offset is the
  // local wall-clock time read as UTC minus the instant, and the zone goes by its offset.
  t.offset_seconds = static_cast<int32_t>(_mkgmtime(&tm) - static_cast<std::time_t>(unix_seconds));
  std::string zone;
#else
  t.offset_seconds = static_cast<int32_t>(tm.tm_gmtoff);
  std::string zone = tm.tm_zone ? tm.tm_zone : "";
#endif
  // With no abbreviation, which is always the case on Windows, the zone is the first three
  // characters of the offset: +0300 gives "+03" and +0530 also gives "+05".
  if (zone.empty()) zone = OffsetText(t.offset_seconds, false).substr(0, 3);
  t.zone = zone;
  return t;
}

DateTime Now() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return LocalTime(ns / 1'000'000'000, static_cast<int32_t>(ns % 1'000'000'000));
}

std::string FormatDateTime(const DateTime& t, const char* layout) {
  // For example, unix 0 with offset 10800 breaks down as 1970-01-01 03:00:00. strftime returns 0
  // when the result exceeds 128 bytes, which yields an empty string.
  std::tm tm = UtcFields(t.unix_seconds + t.offset_seconds);
  char buf[128];
  size_t n = std::strftime(buf, sizeof buf, layout, &tm);
  return std::string(buf, n);
}

std::string FormatDateTimeText(const DateTime& t) {
  return FormatDateTime(t, "%Y-%m-%d %H:%M:%S") + FractionText(t.nanos) + " " +
         OffsetText(t.offset_seconds, false) + " " + t.zone;
}

std::string FormatRfc3339(const DateTime& t) {
  // A zero offset is written as "Z" whatever the zone name.
  std::string zone = t.offset_seconds == 0 ? "Z" : OffsetText(t.offset_seconds, true);
  return FormatDateTime(t, "%Y-%m-%dT%H:%M:%S") + FractionText(t.nanos) + zone;
}

std::optional<DateTime> ParseLocalDateTime(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char sep = 0;
  std::string s(text);
  // "2026-01-31" fills 3 fields, "2026-01-31 14:05" fills 6 and adding seconds fills 7. Text after
  // the seconds, a fraction included, is ignored.
  int fields = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &sep, &hour, &minute, &second);
  if (fields < 3) return std::nullopt;
  // %c accepts any character, so "2026-01-31x" fills 4 fields and is rejected here by its
  // separator.
  if (fields > 3 && sep != ' ' && sep != 'T') return std::nullopt;
  if (fields > 3 && fields < 6) return std::nullopt;
  // Second 60 is allowed, and day 31 passes for any month; mktime normalises 2026-02-31 to 3
  // March.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies at that local time.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // -1 is also the real result for one second of 1969-12-31 in some zones, so that date is not
  // treated as a failure. The result always has zero nanoseconds.
  if (t == static_cast<std::time_t>(-1) && !(year == 1969 && month == 12 && day == 31)) return std::nullopt;
  return LocalTime(static_cast<int64_t>(t));
}

}  // namespace vorn
