// Document numbering from templates such as «ПН-{YYYY}-{0000}».
#include <fmt/format.h>

#include "core/datetime.h"
#include "core/unicode.h"
#include "storage/database.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace {

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

// The first "{0...0}" placeholder: its position and length (npos when none).
std::pair<size_t, size_t> FindCounter(const std::string& text) {
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    size_t pos = open + 1;
    while (pos < text.size() && text[pos] == '0') ++pos;
    if (pos > open + 1 && pos < text.size() && text[pos] == '}') return {open, pos + 1 - open};
  }
  return {std::string::npos, 0};
}

}  // namespace

std::string GenerateNextNumber(const ObjectMetadata& object) {
  if (object.NumberingTemplate.empty()) return "";
  std::string text = object.NumberingTemplate;
  const DateTime now = Now();
  const std::pair<const char*, const char*> placeholders[] = {
      {"{YYYYMMDD}", "%Y%m%d"}, {"{YYMMDD}", "%y%m%d"}, {"{YYYYMM}", "%Y%m"}, {"{YYMM}", "%y%m"},
      {"{YYYY}", "%Y"},         {"{YY}", "%y"},         {"{MM}", "%m"},       {"{DD}", "%d"},
  };
  for (const auto& [placeholder, layout] : placeholders) ReplaceAll(text, placeholder, FormatDateTime(now, layout));

  auto [pos, length] = FindCounter(text);
  if (pos == std::string::npos) return text;
  const std::string prefix = text.substr(0, pos);
  const int64_t n = getNextSequence(object.Name, object.NumberingField, prefix);
  const int width = static_cast<int>(length - 2);
  return text.replace(pos, length, fmt::format("{:0{}}", n, width));
}

int64_t getNextSequence(const std::string& object, const std::string& field, const std::string& prefix) {
  if (field.empty()) return 1;
  ReadScope scope;
  if (!scope.Open()) return 1;
  // The greatest counter compared as a number, not as text: «ПН-2025-10000» follows
  // «ПН-2025-9999» although it sorts below it. CAST reads the leading digit run; a run of
  // more than 18 digits (a typed «Т-99999999999999999999») is no counter, as it would
  // overflow and restart the numbering at an existing number.
  const std::string column = QuoteIdentifier(field);
  auto stmt = scope.conn().Prepare(fmt::format(
      "SELECT MAX(CAST(substr({0}, ?1) AS INTEGER)) FROM {1} WHERE substr({0}, 1, ?2) = ?3 "
      "AND substr({0}, ?1, 1) BETWEEN '0' AND '9' AND NOT substr({0}, ?1 + 18, 1) BETWEEN '0' AND '9'",
      column, QuoteIdentifier(object)));
  const int64_t prefix_chars = static_cast<int64_t>(RuneCount(prefix));
  if (!stmt || !stmt->Bind({Value(prefix_chars + 1), Value(prefix_chars), Value(prefix)})) return 1;
  auto step = stmt->Step();
  if (!step || !*step || sqlite3_column_type(stmt->get(), 0) == SQLITE_NULL) return 1;
  const int64_t greatest = sqlite3_column_int64(stmt->get(), 0);
  if (greatest < 0 || greatest == INT64_MAX) return 1;
  return greatest + 1;
}

}  // namespace vorn::storage
