/*
 * Reads a report's parameter declarations out of configuration text and puts parameter values into
 * the report's SQL. ReportParams decodes the text to UTF-32, cuts out the report's block with
 * ReportBlock and turns each line that ParamLine accepts into a FieldMetadata. ParamDateText
 * rewrites day.month.year values of date parameters. SubstituteParams walks the query once and
 * tracks in a Place whether it stands in the statement, a quoted literal or identifier, or a
 * comment. PlacedValue then picks the escaping for that place.
 */
#include "web/pages/report_params.h"

#include "core/unicode.h"
#include "web/access.h"

namespace vorn::web {
namespace {

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }
bool IsNameChar(char32_t c) { return c == U'_' || IsLetter(c) || IsDigit(c); }

// The name (letters, digits, "_") starting at `at`, advancing `at` past it.
std::u32string ReadName(std::u32string_view text, size_t& at) {
  size_t start = at;
  while (at < text.size() && IsNameChar(text[at])) ++at;
  return std::u32string(text.substr(start, at - start));
}

// Skips blanks; false when there were none.
bool SkipBlanks(std::u32string_view text, size_t& at) {
  size_t start = at;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at > start;
}

// The text between "ОТЧЁТ <report>" and the first following "КОНЕЦ".
std::u32string_view ReportBlock(std::u32string_view text, const std::u32string& report) {
  constexpr std::u32string_view kKeyword = U"ОТЧЁТ";
  // Each occurrence of the keyword is tried in turn. One preceded by a name character is the tail
  // of a longer word and is skipped, and so is one not followed by at least one IsSpace character
  // and then exactly the report's name.
  for (size_t at = text.find(kKeyword); at != std::u32string_view::npos; at = text.find(kKeyword, at + 1)) {
    if (at > 0 && IsNameChar(text[at - 1])) continue;
    size_t p = at + kKeyword.size();
    size_t blanks = p;
    while (p < text.size() && IsSpace(text[p])) ++p;
    // ReadName reads the whole name, so "ОТЧЁТ Продажи2" does not match the report "Продажи".
    if (p == blanks || ReadName(text, p) != report) continue;
    size_t end = text.find(U"КОНЕЦ", p);
    // The block starts right after the name. With no "КОНЕЦ" after it, the block runs to the end
    // of the text.
    return text.substr(p, end == std::u32string_view::npos ? std::u32string_view::npos : end - p);
  }
  return {};
}

// One "ПАРАМЕТР <name> <type> [<target>]" line.
std::optional<FieldMetadata> ParamLine(std::u32string_view line) {
  constexpr std::u32string_view kKeyword = U"ПАРАМЕТР";
  size_t at = 0;
  SkipBlanks(line, at);
  // The keyword must follow the leading blanks directly. A line shorter than the keyword gives a
  // shorter substr, which simply compares unequal.
  if (line.substr(at, kKeyword.size()) != kKeyword) return std::nullopt;
  at += kKeyword.size();
  // At least one blank must separate keyword and name, so "ПАРАМЕТРX" declares nothing.
  if (!SkipBlanks(line, at)) return std::nullopt;
  std::u32string name = ReadName(line, at);
  if (name.empty() || !SkipBlanks(line, at)) return std::nullopt;
  std::u32string type = ReadName(line, at);
  if (type.empty()) return std::nullopt;
  FieldMetadata param;
  param.Name = EncodeUtf8(name);
  param.Type = ToUpper(EncodeUtf8(type));
  // Only a reference-typed parameter reads a target, and the check runs after upper-casing. When
  // no name follows the blanks, ReadName returns an empty text and RefTo stays empty.
  if (param.Type == data_type::kRef && SkipBlanks(line, at)) param.RefTo = EncodeUtf8(ReadName(line, at));
  return param;
}

// Where a placeholder stands in the query text.
enum class Place { kStatement, kText, kDoubleQuoted, kBackQuoted, kBracketed, kLineComment, kBlockComment };

// The quote that closes a quoted place (doubled inside it, it stands for itself); 0 for others.
char QuoteOf(Place place) {
  switch (place) {
    case Place::kText: return '\'';
    case Place::kDoubleQuoted: return '"';
    case Place::kBackQuoted: return '`';
    default: return 0;
  }
}

std::string WithoutNul(const std::string& value) {
  std::string out;
  for (char c : value)
    if (c != '\0') out += c;
  return out;
}

// Each quote becomes two, so "O'Hara" with '\'' gives "O''Hara".
std::string Doubled(const std::string& text, char quote) {
  std::string out;
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  return out;
}

std::string PlacedValue(const std::string& raw, Place place) {
  std::string value = WithoutNul(raw);
  switch (place) {
    case Place::kStatement: return SqlText(value);
    case Place::kText: return Doubled(value, '\'');
    case Place::kDoubleQuoted: return Doubled(value, '"');
    case Place::kBackQuoted: return Doubled(value, '`');
    case Place::kBracketed: {
      // A bracketed identifier cannot double its closing bracket here, so every ']' is removed and
      // the value cannot close the identifier.
      std::erase(value, ']');
      return value;
    }
    case Place::kLineComment:
    case Place::kBlockComment: return "";
  }
  // Reached only with a value outside the enumerators.
  return "";
}

}  // namespace

std::vector<FieldMetadata> ReportParams(std::string_view config, const std::string& report) {
  std::vector<FieldMetadata> params;
  // The work is done in UTF-32 so that each character is one element for IsLetter and IsDigit, and
  // the Cyrillic keywords compare character by character.
  std::u32string text = DecodeUtf8(config);
  std::u32string_view block = ReportBlock(text, DecodeUtf8(report));
  while (!block.empty()) {
    size_t end = block.find(U'\n');
    std::u32string_view line = block.substr(0, end);
    // The last line has no newline. After it, block becomes empty and the loop ends.
    block = end == std::u32string_view::npos ? std::u32string_view{} : block.substr(end + 1);
    if (auto param = ParamLine(line)) params.push_back(std::move(*param));
  }
  return params;
}

std::string ParamDateText(const FieldMetadata& param, const std::string& value) {
  if (param.Type != data_type::kDate && param.Type != data_type::kDateTime) return value;
  // The value needs at least ten characters with dots at positions 2 and 5, as in "05.03.2024".
  // Any other shape is returned unchanged.
  if (value.size() <= 9 || value[2] != '.' || value[5] != '.') return value;
  size_t blank = value.find(' ');
  std::string day = value.substr(0, blank);
  size_t second_dot = day.find('.', 3);
  // The checks above make second_dot 5. A third dot in the date part returns the value unchanged.
  if (day.find('.', second_dot + 1) != std::string::npos) return value;
  // "05.03.2024 10:30" gives "2024-03-05" here. A date-time keeps " 10:30"; a date drops it.
  std::string text = day.substr(second_dot + 1) + "-" + day.substr(3, 2) + "-" + day.substr(0, 2);
  // A date-only parameter is a whole day whatever clock time came with it.
  const bool date_only = param.Type == data_type::kDate;
  if (blank != std::string::npos && !date_only) return text + " " + value.substr(blank + 1);
  // Reached by date parameters and by date-time values without a time. For "ДатаПо" the result is
  // "2024-03-05 23:59:59".
  if (param.Name.ends_with("По")) text += " 23:59:59";
  return text;
}

std::string DoubleQuotes(const std::string& text) { return Doubled(text, '\''); }

std::string SubstituteParams(const std::string& sql, const std::map<std::string, std::string>& values) {
  std::string out;
  out.reserve(sql.size());
  Place place = Place::kStatement;
  size_t i = 0;
  while (i < sql.size()) {
    // A "{{" with no closing "}}", or one naming no key of values, is not replaced and is scanned
    // as ordinary characters.
    if (sql.compare(i, 2, "{{") == 0) {
      size_t end = sql.find("}}", i + 2);
      // The name is the exact text between the braces, with nothing trimmed.
      auto found = end == std::string::npos ? values.end() : values.find(sql.substr(i + 2, end - i - 2));
      if (found != values.end()) {
        // The value goes straight to out and is never scanned, so the place stays as it was.
        out += PlacedValue(found->second, place);
        i = end + 2;
        continue;
      }
    }
    // Two-character marks ("--", "/*", "*/") and doubled quotes are copied whole.
    size_t width = 1;
    const char c = sql[i];
    if (place == Place::kStatement) {
      // An opening character switches the place but is itself copied like any other.
      if (c == '\'') place = Place::kText;
      else if (c == '"') place = Place::kDoubleQuoted;
      else if (c == '`') place = Place::kBackQuoted;
      else if (c == '[') place = Place::kBracketed;
      else if (sql.compare(i, 2, "--") == 0) place = Place::kLineComment;
      else if (sql.compare(i, 2, "/*") == 0) {
        place = Place::kBlockComment;
        width = 2;
      }
    } else if (char quote = QuoteOf(place)) {
      // A doubled quote stays inside the literal, so 'It''s' does not end at its second quote.
      if (c == quote && i + 1 < sql.size() && sql[i + 1] == quote) width = 2;  // stands for itself
      else if (c == quote) place = Place::kStatement;
    } else if ((place == Place::kBracketed && c == ']') || (place == Place::kLineComment && c == '\n')) {
      // The closing ']' or newline is still copied below, now as part of the statement.
      place = Place::kStatement;
    } else if (place == Place::kBlockComment && sql.compare(i, 2, "*/") == 0) {
      place = Place::kStatement;
      width = 2;
    }
    out.append(sql, i, width);
    i += width;
  }
  return out;
}

}  // namespace vorn::web
