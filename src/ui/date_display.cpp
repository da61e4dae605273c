/*
 * Recognises stored date texts in a few fixed layouts and rewrites them as "DD.MM.YYYY HH:MM".
 * firstParsed first rejects texts that cannot hold such a date, then tries each requested layout
 * in turn. parseLayout reads the date and clock through shared helpers, requires the layout to
 * consume the whole text and validates the calendar date. Seconds, fractions and zone suffixes are
 * checked but dropped, so the clock is shown as written.
 */
#include "ui/date_display.h"

#include <fmt/format.h>

#include "core/datetime.h"

namespace vorn {
namespace {

struct DateParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// Reads exactly `width` ASCII digits at `pos`.
bool readDigits(const std::string& s, size_t pos, size_t width, int& out) {
  // Checking the width first keeps the loop inside the string, so a short text fails instead of
  // being read past its end.
  if (pos + width > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool validDate(const DateParts& d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.month < 1 || d.month > 12 || d.day < 1) return false;
  // February gains a day in leap years: "2024-02-29" passes, "2023-02-29" fails.
  int days = kDays[d.month - 1] + (d.month == 2 && isLeapYear(d.year) ? 1 : 0);
  // Hours and minutes are never negative because only digits were read, so upper bounds suffice.
  return d.day <= days && d.hour < 24 && d.minute < 60;
}

// Seconds at `pos` with an optional fraction (".25"); returns the position after them.
std::optional<size_t> readSeconds(const std::string& s, size_t pos) {
  int seconds = 0;
  if (!readDigits(s, pos, 2, seconds) || seconds > 59) return std::nullopt;
  pos += 2;
  if (pos < s.size() && s[pos] == '.') {
    // A dot must be followed by at least one digit: "…:05." fails, "…:05.25" ends after "25".
    size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
  }
  return pos;
}

// "YYYY-MM-DD" followed, when `clock` is given, by that separator and "HH:MM"; returns the
// position after what was read.
std::optional<size_t> readDateAndClock(const std::string& s, char clock, DateParts& d) {
  // The 4-digit read guarantees 4 bytes and the size check guarantees 10, so indexing s[4] and
  // s[7] stays in range.
  if (!readDigits(s, 0, 4, d.year) || s.size() < 10 || s[4] != '-' || !readDigits(s, 5, 2, d.month) ||
      s[7] != '-' || !readDigits(s, 8, 2, d.day))
    return std::nullopt;
  // A zero separator means a date alone, which is exactly 10 bytes.
  if (!clock) return 10;
  if (s.size() < 16 || s[10] != clock || !readDigits(s, 11, 2, d.hour) || s[13] != ':' ||
      !readDigits(s, 14, 2, d.minute))
    return std::nullopt;
  return 16;
}

enum class Layout { DateTimeSeconds, DateTimeMinutes, Utc, Offset, DateOnly };

bool parseLayout(const std::string& s, Layout layout, DateParts& d) {
  // Reset on every attempt so a layout without a clock shows 00:00 and no field survives from an
  // earlier failed layout.
  d = DateParts{};
  std::optional<size_t> pos;
  switch (layout) {
    case Layout::DateOnly:
      pos = readDateAndClock(s, 0, d);
      break;
    case Layout::DateTimeMinutes:
      pos = readDateAndClock(s, ' ', d);
      break;
    case Layout::DateTimeSeconds:
      pos = readDateAndClock(s, ' ', d);
      // This layout requires seconds; without ":" after the minutes it fails.
      if (pos && *pos < s.size() && s[*pos] == ':') pos = readSeconds(s, *pos + 1);
      else pos.reset();
      break;
    case Layout::Utc:
    case Layout::Offset:
      pos = readDateAndClock(s, 'T', d);
      if (pos && *pos < s.size() && s[*pos] == ':') pos = readSeconds(s, *pos + 1);
      else pos.reset();
      if (!pos) break;
      if (layout == Layout::Utc) {
        pos = *pos < s.size() && s[*pos] == 'Z' ? std::optional<size_t>(*pos + 1) : std::nullopt;
      } else {
        int hours = 0, minutes = 0;
        size_t p = *pos;
        // Example "+03:30": sign at p, hours at p+1, colon at p+3, minutes at p+4, so parsing
        // continues at p+6.
        bool ok = p < s.size() && (s[p] == '+' || s[p] == '-') && readDigits(s, p + 1, 2, hours) &&
                  p + 3 < s.size() && s[p + 3] == ':' && readDigits(s, p + 4, 2, minutes) && hours < 24 &&
                  minutes < 60;
        pos = ok ? std::optional<size_t>(p + 6) : std::nullopt;
      }
      break;
  }
  // The whole text must be consumed: "2025-03-05 14:07:00x" is rejected by every layout.
  return pos && *pos == s.size() && validDate(d);
}

// A cheap prefilter: fewer than 10 bytes or no dashes at bytes 4 and 7 cannot match any layout.
bool looksLikeStoredDate(const std::string& s) { return s.size() > 9 && s[4] == '-' && s[7] == '-'; }

std::optional<std::string> firstParsed(const std::string& text, std::initializer_list<Layout> layouts) {
  if (!looksLikeStoredDate(text)) return std::nullopt;
  DateParts d;
  for (Layout layout : layouts)
    if (parseLayout(text, layout, d))
      return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", d.day, d.month, d.year, d.hour, d.minute);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> StoredDateForDisplay(const std::string& text) {
  // Unlike formatDateForUI, the UTC and offset layouts are not accepted here.
  return firstParsed(text, {Layout::DateTimeSeconds, Layout::DateTimeMinutes, Layout::DateOnly});
}

std::string formatDateForUI(const Value& value) {
  if (value.IsNull()) return "";
  std::string text = ToText(value);
  // When nothing matches, the value's own text is returned unchanged.
  return firstParsed(text, {Layout::DateTimeSeconds, Layout::DateTimeMinutes, Layout::Utc, Layout::Offset,
                            Layout::DateOnly})
      .value_or(text);
}

std::string DisplayNow() { return FormatDateTime(Now(), "%d.%m.%Y %H:%M"); }

std::string DateOnlyDisplay(const std::string& shown) {
  // Example: "15.12.2026 12:00" becomes "15.12.2026"; texts without this shape pass through.
  if (shown.size() > 10 && shown[2] == '.' && shown[5] == '.' && shown[10] == ' ') return shown.substr(0, 10);
  return shown;
}

}  // namespace vorn
