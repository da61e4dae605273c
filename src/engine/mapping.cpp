/*
 * Turns mapping source texts into values taken from a document's record and its current table-part
 * row, following reference fields to the display of the record they point to. MappingSource sorts
 * a source once at construction into a presentation, a constant, a single field or a dotted path,
 * and caches the reference targets of its names from the registry; Resolve then reads the data and
 * the row. A reference shows either the presentation of the record read from storage or its single
 * name. ResolveMappingValue builds and resolves in one call.
 */
#include <fmt/format.h>

#include "core/unicode.h"
#include "engine/expression.h"
#include "engine/mapping_source.h"
#include "engine/posting.h"
#include "metadata/registry.h"
#include "storage/storage.h"

namespace vorn {
namespace {

// The date of a presentation: «2024-05-01 10:30:00» becomes «01.05.2024 10:30».
std::string DisplayDate(const Value& date) {
  // A non-text date gives "", which makes documentPresentation leave out "от".
  if (!date.IsText()) return "";
  const std::string& s = date.AsText();
  // Needs at least ten characters with dashes at positions 4 and 7; the time is added only at 16
  // or more, so "2024-05-01" gives "01.05.2024".
  if (s.size() > 9 && s[4] == '-' && s[7] == '-') {
    std::string out = s.substr(8, 2) + "." + s.substr(5, 2) + "." + s.substr(0, 4);
    if (s.size() >= 16) out += " " + s.substr(11, 5);
    return out;
  }
  if (s.size() > 15) return s.substr(0, 16);
  return s;
}

// The object a reference field of `object` points to: its header field of that name first,
// then the table-part columns, in declaration order.
std::string ReferenceTarget(const ObjectMetadata& object, const std::string& field) {
  // Matches only a reference field with a non-empty RefTo; the first match wins.
  auto is_reference = [&](const FieldMetadata& f) {
    return f.Name == field && f.Type == data_type::kRef && !f.RefTo.empty();
  };
  for (const auto& f : object.Fields)
    if (is_reference(f)) return f.RefTo;
  for (const auto& part : object.TableParts)
    for (const auto& column : part.Columns)
      if (is_reference(column)) return column.RefTo;
  return "";
}

// Empty pieces are kept: "a..b" gives "a", "", "b"; text without a dot gives one piece.
std::vector<std::string> SplitDots(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

const Value* Entry(const Record& record, const std::string& key) {
  auto it = record.find(key);
  return it == record.end() ? nullptr : &it->second;
}

// The reference `field` of the registered `document` points to; "" when it is none.
std::string RegisteredReferenceTarget(const std::string& document, const std::string& field) {
  auto metadata = GlobalRegistry().Find(document);
  return metadata ? ReferenceTarget(*metadata, field) : "";
}

// The display of a reference to a record of `target` (see resolveReferenceValue).
Value ReferenceValue(const std::string& target, const Value& value, const std::string& sub) {
  if (target.empty()) return Value();
  // A failed read falls through and gives null, since "Представление" is not a name sub below.
  if (sub == "Представление") {
    if (auto record = storage::GetByID(target, Value(ToText(value)))) return Value(documentPresentation(target, *record));
  }
  // Any other sub name gives null.
  if (sub.empty() || sub == "Наименование" || sub == "Номер") return Value(storage::GetSingleName(target, value));
  return Value();
}

}  // namespace

std::string documentPresentation(const std::string& document, const Record& data) {
  // The id stands in for the number when "Номер" gives null.
  const Value& number = Get(data, "Номер").IsNull() ? Get(data, "id") : Get(data, "Номер");
  std::string date = DisplayDate(Get(data, "Дата"));
  if (date.empty()) return fmt::format("{} № {}", document, ToText(number));
  return fmt::format("{} № {} от {}", document, ToText(number), date);
}

Value resolveReferenceValue(const std::string& object, const std::string& field, const Value& value,
                            const std::string& sub) {
  return ReferenceValue(RegisteredReferenceTarget(object, field), value, sub);
}

MappingSource::MappingSource(const std::string& source, const std::string& document) {
  std::string s = TrimSpace(source);
  if (s == "Представление") {
    kind_ = Kind::kPresentation;
    return;
  }
  kind_ = Kind::kConstant;
  // Text in matching quotes becomes a text constant; "\"\"" gives "".
  if (s.size() >= 2 && ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\''))) {
    constant_ = Value(s.substr(1, s.size() - 2));
    return;
  }
  if (auto number = parseAmount(s)) {
    constant_ = Value(*number);
    return;
  }
  // A single name is known when it is a fixed document key or a field the document's metadata
  // finds.
  if (s.find('.') == std::string::npos) {
    kind_ = Kind::kField;
    static const char* const kDocumentKeys[] = {"id", "Номер", "Дата", "_posted"};
    known_ = std::find(std::begin(kDocumentKeys), std::end(kDocumentKeys), s) != std::end(kDocumentKeys);
    if (!known_) {
      auto metadata = GlobalRegistry().Find(document);
      known_ = metadata && metadata->FindField(s);
    }
    first_target_ = RegisteredReferenceTarget(document, s);
    first_ = std::move(s);
    return;
  }
  // Only the first two pieces are used; two_parts_ is false for three or more. parts[1] exists
  // because the text holds a dot.
  kind_ = Kind::kPath;
  auto parts = SplitDots(s);
  first_ = parts[0];
  second_ = parts[1];
  two_parts_ = parts.size() == 2;
  first_target_ = RegisteredReferenceTarget(document, first_);
  second_target_ = RegisteredReferenceTarget(document, second_);
}

Value MappingSource::Resolve(const std::string& document, const Record& data, const Record* row) const {
  switch (kind_) {
    case Kind::kPresentation:
      return Value(documentPresentation(document, data));
    case Kind::kConstant:
      return constant_;
    case Kind::kField: {
      Value value;
      if (const Value* entry = Entry(data, first_)) {
        // A list under the name (a table part) gives the name itself as text.
        if (entry->IsList()) return Value(first_);
        value = *entry;
      } else if (!known_) {
        return Value(first_);  // an unquoted constant
      }
      Value resolved = ReferenceValue(first_target_, value, "");
      // Without a reference display the raw value is kept.
      return resolved.IsNull() ? value : resolved;
    }
    case Kind::kPath:
      break;
  }
  // Order for a path such as "Товар.Наименование": the row's first field as a reference with the
  // second as sub; for two pieces, the row's second field; then the row's second field as its own
  // reference; finally the document's first field.
  if (row) {
    if (const Value* entry = Entry(*row, first_)) {
      Value resolved = ReferenceValue(first_target_, *entry, second_);
      if (!resolved.IsNull()) return resolved;
      // Returned even when that field is missing from the row.
      if (two_parts_) return Get(*row, second_);
    }
    if (two_parts_) {
      if (const Value* entry = Entry(*row, second_)) {
        Value resolved = ReferenceValue(second_target_, *entry, "");
        return resolved.IsNull() ? *entry : resolved;
      }
    }
  }
  if (const Value* entry = Entry(data, first_)) {
    Value resolved = ReferenceValue(first_target_, *entry, second_);
    if (!resolved.IsNull()) return resolved;
  }
  // Null when no lookup matched.
  return Value();
}

Value ResolveMappingValue(const std::string& source, const std::string& document, const Record& data,
                          const Record* row) {
  return MappingSource(source, document).Resolve(document, data, row);
}

// The result is marked as rows of records even when the value is no list and it stays empty.
ValueList recordRows(const Value& value) {
  ValueList rows;
  rows.of_records = true;
  if (!value.IsList()) return rows;
  for (const auto& item : value.AsList())
    if (item.IsRecord()) rows.push_back(item);
  return rows;
}

}  // namespace vorn
