/*
 * Defines the functions that print templates call, each wrapped so that it takes exactly one
 * argument. FormatPrintValue checks by hand for date-time and date text and rewrites them as
 * day.month.year. Any other text without spaces that parses as a number is printed with two
 * decimals. propis hands its value to amountToWordsRu, and upper and lower change the case of the
 * value's text.
 */
#include "web/print/print_functions.h"

#include <chrono>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "core/numbers.h"
#include "core/unicode.h"
#include "templating/builtins.h"
#include "web/print/amount_in_words.h"

namespace vorn::web {
namespace {

// Whether `text` holds exactly `count` ASCII digits from `at`.
bool Digits(std::string_view text, size_t at, size_t count) {
  // The bounds check comes first, so a short text answers false instead of reading past its end.
  if (at + count > text.size()) return false;
  for (size_t i = at; i < at + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Expects digits already checked by Digits; at most four digits are passed, so the number cannot
// overflow.
int Number(std::string_view digits) {
  int number = 0;
  for (char c : digits) number = number * 10 + (c - '0');
  return number;
}

// Whether the text starts with a valid calendar date "YYYY-MM-DD".
bool IsDate(std::string_view text) {
  if (text.size() < 10 || !Digits(text, 0, 4) || text[4] != '-' || !Digits(text, 5, 2) || text[7] != '-' ||
      !Digits(text, 8, 2))
    return false;
  // The fields are shape-checked above, and date.ok() then refuses values such as 2023-02-30 or
  // month 13.
  std::chrono::year_month_day date{std::chrono::year(Number(text.substr(0, 4))),
                                   std::chrono::month(static_cast<unsigned>(Number(text.substr(5, 2)))),
                                   std::chrono::day(static_cast<unsigned>(Number(text.substr(8, 2))))};
  return date.ok();
}

// "YYYY-MM-DD HH:MM:SS", optionally with a fraction of a second, and nothing else.
bool IsDateTime(std::string_view text) {
  // IsDate checks only the first ten characters, so the separator and the time fields are checked
  // here.
  if (text.size() < 19 || !IsDate(text) || text[10] != ' ' || !Digits(text, 11, 2) || text[13] != ':' ||
      !Digits(text, 14, 2) || text[16] != ':' || !Digits(text, 17, 2))
    return false;
  if (Number(text.substr(11, 2)) > 23 || Number(text.substr(14, 2)) > 59 || Number(text.substr(17, 2)) > 59) return false;
  if (text.size() == 19) return true;
  // A fraction is a dot followed by one or more digits up to the end: "...14:30:00.123" passes,
  // "...14:30:00." fails.
  return text[19] == '.' && text.size() > 20 && Digits(text, 20, text.size() - 20);
}

// Expects validated text: "2024-03-05" becomes "05.03.2024".
std::string DayMonthYear(std::string_view text) {
  return fmt::format("{}.{}.{}", text.substr(8, 2), text.substr(5, 2), text.substr(0, 4));
}

// Absent values print as nothing, like every absent value of a page.
std::string TextOf(const Value& value) { return value.IsNull() ? std::string() : ToText(value); }

template <typename Transform>
TemplateFunction OneArgument(Transform transform) {
  // The argument count is checked before the transform runs, so transform always gets args[0].
  return [transform](TemplateArgs args) -> Result<TemplateValue> {
    if (auto checked = tmpl::CheckArgCount(args, 1); !checked) return Fail(checked.error());
    return transform(args[0].value);
  };
}

}  // namespace

std::string FormatPrintValue(const Value& value) {
  if (value.IsNull()) return "";
  std::string text = ToText(value);
  // A cheap shape test that runs before either full parse.
  if (text.size() > 9 && text[4] == '-' && text[7] == '-') {
    // Date-time is tried first, because IsDate alone would also accept this text and drop the
    // time: "2024-03-05 14:30:00" becomes "05.03.2024 14:30".
    if (IsDateTime(text)) return DayMonthYear(text) + " " + text.substr(11, 5);
    if (IsDate(text)) return DayMonthYear(text);
  }
  if (text.find(' ') == std::string::npos) {
    if (std::optional<double> number = ParseReal(text)) {
      // Infinity and NaN keep the value's own text instead of fixed-point formatting.
      if (!std::isfinite(*number)) return ToText(Value(*number));
      // "3.14159" becomes "3.14" and "7" becomes "7.00".
      return fmt::format("{:.2f}", *number);
    }
  }
  return text;
}

const TemplateFunctions& PrintFunctions() {
  // Built once, on the first call; initialising a function-local static is thread-safe in C++.
  static const TemplateFunctions functions = {
      {"format", OneArgument([](const Value& value) -> Result<TemplateValue> {
         return TemplateValue(Value(FormatPrintValue(value)));
       })},
      {"propis", OneArgument([](const Value& value) -> Result<TemplateValue> {
         auto words = amountToWordsRu(value);
         // An amount of a trillion roubles or more fails here, and the error becomes the template
         // function's error.
         if (!words) return Fail(words.error());
         return TemplateValue(Value(std::move(*words)));
       })},
      {"upper", OneArgument([](const Value& value) -> Result<TemplateValue> {
         return TemplateValue(Value(ToUpper(TextOf(value))));
       })},
      {"lower", OneArgument([](const Value& value) -> Result<TemplateValue> {
         return TemplateValue(Value(ToLower(TextOf(value))));
       })},
  };
  return functions;
}

}  // namespace vorn::web
