// The refusal of a record whose required header fields or required table-part columns are
// empty, before anything is written.
#include <fmt/format.h>

#include "core/unicode.h"
#include "web/pages/page_handlers.h"

namespace vorn::web {
namespace {

// Null, blank text, "<nil>", and "0" for a reference (no record chosen).
bool isEmpty(const FieldMetadata& field, const Value& value) {
  if (value.IsNull()) return true;
  if (value.IsList() || value.IsRecord() || value.IsBool()) return false;
  std::string text = TrimSpace(ToText(value));
  return text.empty() || text == "<nil>" || (field.Type == data_type::kRef && text == "0");
}

bool checked(const FieldMetadata& field) { return field.Required && field.Type != data_type::kBool; }

}  // namespace

std::optional<std::string> MissingRequired(const ObjectMetadata& object, const Record& record, bool existing) {
  std::vector<std::string> missing;
  // A new record's empty number is filled from the numbering template when it is saved.
  const std::string numbered = object.NumberingTemplate.empty() ? std::string() : object.NumberingField;
  for (const FieldMetadata& field : object.Fields) {
    if (!checked(field) || (!existing && !numbered.empty() && field.Name == numbered)) continue;
    auto found = record.find(field.Name);
    // An update that does not carry a field leaves its stored value alone.
    if (found == record.end() ? !existing : isEmpty(field, found->second))
      missing.push_back(fmt::format("не заполнено обязательное поле «{}»", field.Name));
  }
  for (const TablePartMetadata& part : object.TableParts) {
    auto rows = record.find(part.Name);
    if (rows == record.end() || !rows->second.IsList()) continue;
    size_t number = 0;
    for (const Value& row : rows->second.AsList()) {
      if (!row.IsRecord()) continue;
      ++number;
      for (const FieldMetadata& column : part.Columns)
        if (checked(column) && isEmpty(column, Get(row.AsRecord(), column.Name)))
          missing.push_back(
              fmt::format("{}, строка {}: не заполнено обязательное поле «{}»", part.Name, number, column.Name));
    }
  }
  if (missing.empty()) return std::nullopt;
  std::string message = "Запись не сохранена:";
  for (const std::string& line : missing) message += "<br>" + line;
  return message;
}

}  // namespace vorn::web
