/*
 * Finds the display text of a referenced record: its name, or else its number with its date, with
 * the date parsed strictly and printed as day.month.year. Representations caches that text per
 * object and value text, so a record named on many rows is read once.
 */
#include "web/representation.h"

#include <cctype>
#include <optional>

#include "storage/storage.h"

namespace vorn::web {
namespace {

struct Civil {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Writes into out as it goes; out means something only when the call returns true.
bool Digits(const std::string& text, size_t at, size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // month must be 1 to 12, which ParseDay checks before calling.
  return month == 2 && leap ? 29 : days[month - 1];
}

// "YYYY-MM-DD" exactly, a real calendar day.
std::optional<Civil> ParseDay(const std::string& text) {
  Civil c;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 0, 4, c.year) ||
      !Digits(text, 5, 2, c.month) || !Digits(text, 8, 2, c.day))
    return std::nullopt;
  // "2023-02-29" is refused and "2024-02-29" is accepted.
  if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > DaysInMonth(c.year, c.month)) return std::nullopt;
  return c;
}

// "YYYY-MM-DD HH:MM:SS" exactly.
std::optional<Civil> ParseDayTime(const std::string& text) {
  if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
  // The date part goes through ParseDay, so "2024-02-30 10:00:00" is refused.
  auto c = ParseDay(text.substr(0, 10));
  if (!c || !Digits(text, 11, 2, c->hour) || !Digits(text, 14, 2, c->minute) || !Digits(text, 17, 2, c->second))
    return std::nullopt;
  if (c->hour > 23 || c->minute > 59 || c->second > 59) return std::nullopt;
  return c;
}

// Keeps the last two digits only: 5 gives "05" and 123 gives "23".
std::string TwoDigits(int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

std::string DayText(const Civil& c) {
  return TwoDigits(c.day) + "." + TwoDigits(c.month) + "." + std::to_string(c.year);
}

// The text form of a record's value, with an absent value as empty text.
std::string Field(const Record& record, const std::string& key) {
  const Value& value = Get(record, key);
  return value.IsNull() ? "" : ToText(value);
}

// "2024-03-05 14:30:00" as "05.03.2024 14:30", a text starting with "2024-03-05" as
// "05.03.2024"; anything else unchanged.
std::string representationDate(const std::string& text) {
  // A quick shape test: shorter texts, and texts without '-' at index 4, come back unchanged.
  if (text.size() <= 9 || text[4] != '-') return text;
  if (auto c = ParseDayTime(text)) return DayText(*c) + " " + TwoDigits(c->hour) + ":" + TwoDigits(c->minute);
  // A text with a date prefix and some other tail keeps only the date: "2024-03-05T14:30:00" gives
  // "05.03.2024".
  if (auto c = ParseDay(text.substr(0, 10))) return DayText(*c);
  return text;
}

}  // namespace

std::string getRepresentation(const std::string& object, const Value& value) {
  if (value.IsNull()) return "";
  std::string own = ToText(value);
  // These texts are taken to mean that no record is referenced.
  if (own.empty() || own == "<nil>" || own == "0") return "";
  auto record = storage::GetByID(object, value);
  // When no record is found, for example for the id of a deleted record, the raw text is shown.
  if (!record) return own;
  std::string name = Field(*record, "Наименование");
  if (!name.empty()) return name;
  std::string number = Field(*record, "Номер");
  if (number.empty()) return own;
  // Object "Заказ", number 17 and date "2024-03-05 14:30:00" give "Заказ № 17 от 05.03.2024
  // 14:30".
  std::string text = object + " № " + number;
  std::string date = Field(*record, "Дата");
  if (date.empty()) return text;
  return text + " от " + representationDate(date);
}

const std::string& Representations::Of(const std::string& object, const Value& value) {
  // The key uses the value's text, so values with the same text, such as 5 and "5", share one
  // entry.
  auto key = std::make_pair(object, ToText(value));
  auto found = shown_.find(key);
  // The returned reference stays valid because std::map nodes do not move when later entries are
  // inserted.
  if (found == shown_.end()) found = shown_.emplace(std::move(key), getRepresentation(object, value)).first;
  return found->second;
}

}  // namespace vorn::web
