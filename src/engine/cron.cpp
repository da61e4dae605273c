/*
 * Turns cron text into per-field bit sets and finds the next time they all match. ParseCron splits
 * the text into words. A word starting with '@' goes to ParseDescriptor, which either reads an
 * @every duration or expands a fixed six-field string. Otherwise ParseFields reads each field as
 * comma-separated elements, each becoming a set of bits through ParseElement, FieldValue and
 * Number. NextFiring then walks forward from a given instant in local time, jumping over whole
 * months, days, hours and minutes that cannot match until every field agrees.
 */
#include "engine/cron.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/numbers.h"

namespace vorn {
namespace {

// min and max bound what may be written, while star_max bounds what "*" covers: the weekday field
// accepts 7 but "*" stops at 6.
struct FieldSpec {
  const char* name;
  int min, max;         // values that may be written
  int star_max;         // the last value "*" stands for
  const char* const* names;  // names of the values from `min` on, or null
  int name_count;
};

constexpr const char* kMonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kWeekdayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Weekday 7 is another Sunday, folded onto 0 after parsing.
constexpr FieldSpec kFields[] = {
    {"секунды", 0, 59, 59, nullptr, 0},
    {"минуты", 0, 59, 59, nullptr, 0},
    {"часы", 0, 23, 23, nullptr, 0},
    {"день месяца", 1, 31, 31, nullptr, 0},
    {"месяц", 1, 12, 12, kMonthNames, 12},
    {"день недели", 0, 7, 6, kWeekdayNames, 7},
};

// Only ASCII letters are raised, so month and weekday names match in any case, and other bytes
// pass unchanged.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Empty pieces are kept: "1,,2" yields an empty middle piece, and a trailing comma yields an empty
// last one, so ParseField can refuse both.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// At most four digits and no sign, so the result stays within 0 to 9999 and cannot overflow; range
// checks are left to the caller.
std::optional<int> Number(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A name maps to min plus its index: "mar" becomes 1 + 2 = 3 for months, and "SAT" becomes 0 + 6 =
// 6 for weekdays.
Result<int> FieldValue(std::string_view text, const FieldSpec& field) {
  std::optional<int> value = Number(text);
  if (!value && field.names) {
    std::string name = Upper(text);
    for (int i = 0; i < field.name_count; ++i)
      if (name == field.names[i]) value = field.min + i;
  }
  if (!value) return Fail(fmt::format("неверное значение '{}' в поле «{}»", text, field.name));
  if (*value < field.min || *value > field.max)
    return Fail(fmt::format("значение {} вне диапазона {}-{} в поле «{}»", *value, field.min, field.max, field.name));
  return *value;
}

// One list element: "*" or "?", a value, or a range "a-b", each optionally with "/step"
// ("a/step" runs from a to the last value "*" stands for).
Result<uint64_t> ParseElement(std::string_view element, const FieldSpec& field) {
  auto slash = element.find('/');
  std::string_view range = element.substr(0, slash);
  int step = 1;
  if (slash != std::string_view::npos) {
    auto parsed = Number(element.substr(slash + 1));
    if (!parsed || *parsed == 0)
      return Fail(fmt::format("неверный шаг '{}' в поле «{}»", element.substr(slash + 1), field.name));
    step = *parsed;
  }
  int low = field.min, high = field.star_max;
  if (range != "*" && range != "?") {
    auto dash = range.find('-');
    auto first = FieldValue(range.substr(0, dash), field);
    if (!first) return std::unexpected(first.error());
    low = *first;
    if (dash != std::string_view::npos) {
      auto last = FieldValue(range.substr(dash + 1), field);
      if (!last) return std::unexpected(last.error());
      high = *last;
    } else if (slash == std::string_view::npos) {
      high = low;
    } else {
      high = field.star_max;
    }
    if (low > high)
      return Fail(fmt::format("начало диапазона {} больше конца {} в поле «{}»", low, high, field.name));
  }
  uint64_t bits = 0;
  // Every value is at most 59, so each bit fits in the 64-bit set.
  for (int v = low; v <= high; v += step) bits |= uint64_t{1} << v;
  return bits;
}

Result<uint64_t> ParseField(std::string_view text, const FieldSpec& field) {
  uint64_t bits = 0;
  for (std::string_view element : Split(text, ',')) {
    if (element.empty()) return Fail(fmt::format("пустой элемент списка в поле «{}»", field.name));
    auto parsed = ParseElement(element, field);
    if (!parsed) return parsed;
    bits |= *parsed;
  }
  return bits;
}

// Callers pass exactly six words, either checked by ParseCron or taken from a descriptor, so
// words[3] and words[5] below exist.
Result<CronSchedule> ParseFields(const std::vector<std::string_view>& words) {
  CronSchedule schedule;
  uint64_t* targets[] = {&schedule.seconds, &schedule.minutes, &schedule.hours,
                         &schedule.days,    &schedule.months,  &schedule.weekdays};
  for (size_t i = 0; i < words.size(); ++i) {
    auto bits = ParseField(words[i], kFields[i]);
    if (!bits) return std::unexpected(bits.error());
    *targets[i] = *bits;
  }
  // Weekday 7 is folded onto Sunday. For example, "5-7" sets bits 5, 6 and 7, which become 5, 6
  // and 0, and the 0x7f mask clears bit 7.
  if (schedule.weekdays & (uint64_t{1} << 7)) schedule.weekdays = (schedule.weekdays | 1) & 0x7f;
  schedule.any_day = words[3].starts_with('*') || words[3].starts_with('?');
  schedule.any_weekday = words[5].starts_with('*') || words[5].starts_with('?');
  return schedule;
}

struct Descriptor {
  const char* name;
  const char* fields;
};
// Each descriptor expands to a six-field string that is parsed like any written expression.
constexpr Descriptor kDescriptors[] = {
    {"@yearly", "0 0 0 1 1 *"}, {"@annually", "0 0 0 1 1 *"}, {"@monthly", "0 0 0 1 * *"},
    {"@weekly", "0 0 0 * * 0"}, {"@daily", "0 0 0 * * *"},    {"@midnight", "0 0 0 * * *"},
    {"@hourly", "0 0 * * * *"},
};

// The descriptor name is compared case-insensitively, and @every must be followed by exactly one
// word.
Result<CronSchedule> ParseDescriptor(const std::vector<std::string_view>& words) {
  std::string name = Upper(words[0]);
  if (name == "@EVERY") {
    if (words.size() != 2) return Fail("после @every ожидается одна длительность, например 1h30m");
    auto interval = ParseCronDuration(words[1]);
    if (!interval) return std::unexpected(interval.error());
    CronSchedule schedule;
    schedule.every = *interval;
    return schedule;
  }
  for (const auto& descriptor : kDescriptors) {
    if (name != Upper(descriptor.name)) continue;
    if (words.size() != 1) return Fail(fmt::format("после {} ничего не ожидается", descriptor.name));
    return ParseFields(Words(descriptor.fields));
  }
  return Fail(fmt::format("неизвестный дескриптор {}", words[0]));
}

std::tm LocalFields(int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The start of a local day; month and day may run past their ends.
int64_t LocalMidnight(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

bool Has(uint64_t bits, int value) { return (bits >> value) & 1; }

// With days "1" and weekdays "MON" both restricted, the schedule fires on every 1st and on every
// Monday. If either field is "*", that field's bits are all set, so the other decides.
bool DayMatches(const CronSchedule& schedule, const std::tm& tm) {
  bool day = Has(schedule.days, tm.tm_mday);
  bool weekday = Has(schedule.weekdays, tm.tm_wday);
  if (schedule.any_day || schedule.any_weekday) return day && weekday;
  return day || weekday;
}

}  // namespace

// Terms are summed in nanoseconds and truncated to milliseconds. "1h30m" gives 3600e9 + 1800e9 =
// 5.4e12 ns, which is 5,400,000 ms, and "1500us" gives 1 ms. A bare number without a unit, a lone
// unit, or "999us" (0 ms) is refused.
Result<std::chrono::milliseconds> ParseCronDuration(std::string_view text) {
  struct Unit {
    const char* name;
    double nanos;
  };
  // Longer names first, so that "ms" is not read as "m".
  constexpr Unit kUnits[] = {{"ns", 1}, {"us", 1e3}, {"µs", 1e3}, {"ms", 1e6}, {"s", 1e9}, {"m", 60e9}, {"h", 3600e9}};
  auto bad = [&] { return Fail(fmt::format("неверная длительность '{}' (пример: 1h30m, 90s, 500ms)", text)); };
  if (text.empty()) return bad();
  double nanos = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
    std::string number(text.substr(start, i - start));
    if (number.empty() || number == "." || std::count(number.begin(), number.end(), '.') > 1) return bad();
    const Unit* unit = nullptr;
    for (const auto& candidate : kUnits) {
      std::string_view name = candidate.name;
      // The longest unit matching at this point wins, so "ms" beats "m" whatever the table order.
      if (text.substr(i).starts_with(name) && (!unit || name.size() > std::string_view(unit->name).size()))
        unit = &candidate;
    }
    if (!unit) return bad();
    i += std::string_view(unit->name).size();
    auto value = ParseReal(number);
    if (!value) return bad();
    nanos += *value * unit->nanos;
  }
  // Totals above 1e18 ns, about 31.7 years, are refused along with infinities.
  if (!std::isfinite(nanos) || nanos > 1e18) return bad();
  auto interval = std::chrono::milliseconds(static_cast<int64_t>(nanos / 1e6));
  if (interval.count() < 1) return Fail(fmt::format("интервал @every {} меньше одной миллисекунды", text));
  return interval;
}

Result<CronSchedule> ParseCron(std::string_view expression) {
  auto words = Words(expression);
  if (words.empty()) return Fail("пустое cron-выражение");
  if (words[0].starts_with('@')) return ParseDescriptor(words);
  if (words.size() != std::size(kFields))
    return Fail(fmt::format(
        "cron-выражение '{}' содержит полей: {}, ожидается 6 (секунды, минуты, часы, день месяца, месяц, день недели)",
        expression, words.size()));
  return ParseFields(words);
}

// The search starts at the whole second after `after`: after 10:00:00.500 it checks 10:00:01
// first. It gives up once the local year passes five beyond that start.
std::optional<CronClock::time_point> NextFiring(const CronSchedule& schedule, CronClock::time_point after) {
  if (schedule.every) return after + *schedule.every;
  int64_t t = std::chrono::floor<std::chrono::seconds>(after.time_since_epoch()).count() + 1;
  const int last_year = LocalFields(t).tm_year + 5;
  // Each step moves to the start of the next month, day, hour or minute that could match,
  // in local time; the steps only ever go forward.
  auto advance = [&t](int64_t next) { t = std::max(next, t + 1); };
  for (;;) {
    std::tm tm = LocalFields(t);
    if (tm.tm_year > last_year) return std::nullopt;
    if (!Has(schedule.months, tm.tm_mon + 1)) {
      advance(LocalMidnight(tm.tm_year, tm.tm_mon + 1, 1));
    } else if (!DayMatches(schedule, tm)) {
      advance(LocalMidnight(tm.tm_year, tm.tm_mon, tm.tm_mday + 1));
    } else if (!Has(schedule.hours, tm.tm_hour)) {
      // This jumps to the top of the next hour by subtracting the minutes and seconds already
      // elapsed and adding 3600.
      advance(t - tm.tm_min * 60 - tm.tm_sec + 3600);
    } else if (!Has(schedule.minutes, tm.tm_min)) {
      advance(t - tm.tm_sec + 60);
    } else if (!Has(schedule.seconds, tm.tm_sec)) {
      advance(t + 1);
    } else {
      return CronClock::time_point(std::chrono::seconds(t));
    }
  }
}

}  // namespace vorn
