#pragma once
// Local time helpers: the clock, the process's time zone, and the fixed text layouts.
#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace vorn {

DateTime Now();
// The moment `unix_seconds` (+ nanos) in the local time zone.
DateTime LocalTime(int64_t unix_seconds, int32_t nanos = 0);
// The text form "2026-01-31 14:05:09[.25] +0300 MSK".
std::string FormatDateTimeText(const DateTime& t);
// strftime-style layout applied to the local broken-down time of `t`.
std::string FormatDateTime(const DateTime& t, const char* layout);
// RFC 3339 with nanoseconds trimmed ("2026-01-31T14:05:09+03:00"), as JSON writes it.
std::string FormatRfc3339(const DateTime& t);
// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM[:SS]" as local time.
std::optional<DateTime> ParseLocalDateTime(std::string_view text);

}  // namespace vorn
