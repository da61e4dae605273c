/*
 * Shared helpers for the list, form and print pages, all free functions with no shared state. They
 * cover splitting request paths, bundling the storage look-ups the form builder calls, and listing
 * the creatable targets a login may add to. They also turn table parts held as JSON text into
 * lists and replace reference cells with display names. The rest read loosely typed values: posted
 * flags, page numbers and count-query results.
 */
#include <cmath>

#include "core/numbers.h"
#include "storage/storage.h"
#include "core/json.h"
#include "core/unicode.h"
#include "web/access.h"
#include "ui/table_renderer.h"
#include "web/pages/page_handlers.h"
#include "web/representation.h"

namespace vorn::web {

// The prefix is cut only when the path starts with it; otherwise the whole path is trimmed. For
// example, "/form/Товары/12/" with "/form/" gives "Товары/12", and a rest made only of slashes
// gives "".
std::string PathRest(const std::string& path, const std::string& prefix) {
  std::string rest = path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
  size_t first = rest.find_first_not_of('/');
  if (first == std::string::npos) return "";
  size_t last = rest.find_last_not_of('/');
  return rest.substr(first, last - first + 1);
}

FormBuilderServices StorageServices() {
  return FormBuilderServices{
      [](const ObjectMetadata& object) { return storage::GenerateNextNumber(object); },
      [](const std::string& object, const Value& id) { return storage::GetSingleName(object, id); }};
}

bool HasPrintTemplate(const ObjectMetadata& object) { return object.Properties.contains("print_template"); }

// An absent or non-list "based_on_targets" gives no targets, and non-text entries are skipped
// silently.
std::vector<std::string> CreatableTargets(const std::string& login, const ObjectMetadata& object) {
  std::vector<std::string> targets;
  const Value& declared = Get(object.Properties, "based_on_targets");
  if (!declared.IsList()) return targets;
  for (const Value& target : declared.AsList())
    if (target.IsText() && HasAccess(login, target.AsText(), "ДОБАВЛЕНИЕ")) targets.push_back(target.AsText());
  return targets;
}

// Only text starting with '[' that parses as a JSON list is converted; malformed JSON or a
// non-list stays as the original value.
Value TableRows(const Value& value) {
  if (value.IsText() && !value.AsText().empty() && value.AsText()[0] == '[') {
    if (auto parsed = ParseJson(value.AsText()); parsed && parsed->IsList()) return *parsed;
  }
  return value;
}

void ShowTableReferences(Record& record, const ObjectMetadata& object) {
  Representations represent;
  for (const auto& part : object.TableParts) {
    auto found = record.find(part.Name);
    if (found == record.end()) continue;
    // The parsed list is written back into the record, so the row edits below change the record
    // itself, not a copy.
    found->second = web::TableRows(found->second);
    if (!found->second.IsList()) continue;
    for (Value& row : found->second.AsList()) {
      if (!row.IsRecord()) continue;
      for (const auto& column : part.Columns) {
        auto cell = row.AsRecord().find(column.Name);
        if (column.Type != data_type::kRef || cell == row.AsRecord().end()) continue;
        std::string shown = represent.Of(column.RefTo, cell->second);
        // The cell keeps the chosen record's id beside its name, so saving it again needs
        // no look-up by name.
        if (storage::ConvertID(cell->second) != 0 && shown != ToText(cell->second))
          row.AsRecord()[RefIdKey(column.Name)] = cell->second;
        // The cell is overwritten with the display name even when no id was kept beside it.
        cell->second = Value(std::move(shown));
      }
    }
  }
}

// Only the values true, 1, 1.0, "1" and "true" count as posted; null, records and any other text
// are not posted.
bool IsPosted(const Value& posted) {
  if (posted.IsBool()) return posted.AsBool();
  if (posted.IsInt()) return posted.AsInt() == 1;
  if (posted.IsReal()) return posted.AsReal() == 1.0;
  if (posted.IsText()) return posted.AsText() == "1" || posted.AsText() == "true";
  return false;
}

Value TextList(const std::vector<std::string>& texts) {
  ValueList list;
  for (const auto& text : texts) list.emplace_back(text);
  return Value(std::move(list));
}

int64_t PageNumber(const std::string& text) {
  auto page = ParseInteger(text);
  return page && *page >= 1 ? *page : 1;
}

int64_t CountFrom(const Result<std::vector<Record>>& counted) {
  if (!counted || counted->empty()) return 0;
  // The value goes through its text form, so "  42 " gives 42 and "3.9" truncates to 3.
  auto number = ParseReal(TrimSpace(ToText(Get(counted->front(), "cnt"))));
  if (!number || !(std::fabs(*number) < 9e18)) return 0;  // NaN and what no int64 holds
  return static_cast<int64_t>(*number);
}

// Only the key is lower-cased, so the fragments must already be lower-case to match.
bool KeyHasFragment(const std::string& key, const std::vector<std::string>& fragments) {
  std::string lower = ToLower(key);
  for (const auto& fragment : fragments)
    if (lower.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace vorn::web
