// Values of typed fields in the one form they are stored in, whatever path wrote them (a
// form, an imported file, an endpoint, a rule): flags as 0 or 1, dates without a time.
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "core/flag.h"
#include "storage/field_values.h"

namespace vorn::storage {
namespace {

int digitsAt(const std::string& text, size_t pos, size_t count) {
  int n = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// «15.12.2026», «15.12.2026 12:00», «2026-12-15» or «2026-12-15 12:00:00» as «2026-12-15»;
// nothing for any other text.
std::optional<std::string> storedDate(const std::string& text) {
  using namespace std::chrono;
  int y = -1, m = -1, d = -1;
  if (text.size() >= 10 && text[2] == '.' && text[5] == '.') {
    d = digitsAt(text, 0, 2), m = digitsAt(text, 3, 2), y = digitsAt(text, 6, 4);
  } else if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
    y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
  }
  if (text.size() > 10 && text[10] != ' ' && text[10] != 'T') return std::nullopt;
  if (y < 0 || m < 0 || d < 0 || !year_month_day{year(y), month(m), day(d)}.ok()) return std::nullopt;
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

void normaliseValue(const std::string& type, Value& value) {
  if (type == data_type::kBool) {
    value = Value(FlagIsSet(value) ? 1 : 0);
  } else if (type == data_type::kDate && value.IsText()) {
    if (auto date = storedDate(value.AsText())) value = Value(std::move(*date));
  }
}

// Whether the field has a stored form of its own (the only ones normaliseValue changes).
bool normalised(const FieldMetadata& field) { return field.Type == data_type::kBool || field.Type == data_type::kDate; }

bool anyNormalised(const std::vector<FieldMetadata>& fields) { return std::ranges::any_of(fields, normalised); }

void normaliseFields(const std::vector<FieldMetadata>& fields, Record& record) {
  for (const FieldMetadata& field : fields) {
    if (!normalised(field)) continue;
    auto it = record.find(field.Name);
    if (it != record.end()) normaliseValue(field.Type, it->second);
  }
}

}  // namespace

Record WithStoredFieldValues(const ObjectMetadata* object, Record record) {
  if (!object) return record;
  normaliseFields(object->Fields, record);
  for (const TablePartMetadata& part : object->TableParts) {
    auto rows = record.find(part.Name);
    // The rows are shared with the caller's record: copied only when something changes.
    if (rows == record.end() || !rows->second.IsList() || !anyNormalised(part.Columns)) continue;
    ValueList copied = rows->second.AsList();
    for (Value& row : copied)
      if (row.IsRecord()) {
        Record own = row.AsRecord();
        normaliseFields(part.Columns, own);
        row = Value(std::move(own));
      }
    rows->second = Value(std::move(copied));
  }
  return record;
}

}  // namespace vorn::storage
