#include "web/pages/record_save.h"

#include <set>

#include <fmt/format.h>

#include "core/log.h"
#include "core/log_value.h"
#include "core/unicode.h"
#include "storage/storage.h"
#include "web/access.h"
#include "web/pages/page_handlers.h"

namespace vorn::web {
namespace {

// The new referenced records the user chose to create in the form (the key
// "_newReferences": a list of {"object", "name"}), as (object, name) pairs; the key is
// removed from the record.
using NewReferences = std::set<std::pair<std::string, std::string>>;

NewReferences TakeNewReferences(Record& record) {
  NewReferences chosen;
  auto found = record.find("_newReferences");
  if (found == record.end()) return chosen;
  if (found->second.IsList())
    for (const Value& entry : found->second.AsList())
      if (entry.IsRecord())
        chosen.emplace(ToText(Get(entry.AsRecord(), "object")), TrimSpace(ToText(Get(entry.AsRecord(), "name"))));
  record.erase(found);
  return chosen;
}

// A typed reference to `target` as a record id: the id or the name of a record the user may
// read, or a record created with that name when the user chose to create it and may add to
// `target`. Nothing when the text names no readable record: a typo never becomes a record.
// A reference to a record the user may not read is refused.
Result<std::optional<Value>> ResolveReference(const std::string& target, const Value& value, const std::string& login,
                                              const NewReferences& chosen) {
  std::string text = TrimSpace(ToText(value));
  if (text.empty() || text == "0" || text == "<nil>") return Value("");
  auto found = ResolveReadableReference(login, target, text);
  if (!found) return std::unexpected(found.error());
  if (*found) return Value(**found);
  if (chosen.contains({target, text}) && HasAccess(login, target, "ДОБАВЛЕНИЕ")) {
    if (auto id = storage::Save(target, Record{{"Наименование", Value(text)}})) {
      PrintLine(fmt::format("[AutoCreate] Создана новая запись в '{}': {} (ID: {})", target, LogValue(text), *id));
      return Value(*id);
    }
  }
  return std::optional<Value>();
}

// Turns the record's typed references into ids; the refusal names every one that matches
// no record.
Status ResolveReferences(Record& record, const ObjectMetadata& object, const std::string& login, bool header) {
  const NewReferences chosen = TakeNewReferences(record);
  std::vector<std::string> unknown;
  auto resolve = [&](const FieldMetadata& field, Value& value, const std::string& where) -> Status {
    auto id = ResolveReference(field.RefTo, value, login, chosen);
    if (!id) return std::unexpected(id.error());
    if (*id) value = std::move(**id);
    else
      unknown.push_back(fmt::format("{}«{}»: «{}» не найдено в «{}»", where, field.Name, TrimSpace(ToText(value)),
                                    field.RefTo));
    return Ok();
  };
  for (const auto& field : object.Fields) {
    if (!header) break;
    auto found = record.find(field.Name);
    if (field.Type == data_type::kRef && found != record.end())
      if (auto done = resolve(field, found->second, ""); !done) return done;
  }
  for (const auto& part : object.TableParts) {
    auto found = record.find(part.Name);
    if (found == record.end() || !found->second.IsList()) continue;
    size_t number = 0;
    for (Value& row : found->second.AsList()) {
      if (!row.IsRecord()) continue;
      ++number;
      for (const auto& column : part.Columns) {
        auto cell = row.AsRecord().find(column.Name);
        if (column.Type == data_type::kRef && cell != row.AsRecord().end())
          if (auto done = resolve(column, cell->second, fmt::format("{}, строка {}, ", part.Name, number)); !done)
            return done;
      }
    }
  }
  if (unknown.empty()) return Ok();
  std::string message = "Запись не сохранена, не найдены выбранные значения:";
  for (const std::string& line : unknown) message += "<br>" + line;
  return Fail(message);
}

}  // namespace

Result<int64_t> SaveAsUser(const ObjectMetadata& object, Record& record, const RecordSave& how,
                           const RecordAccess& access) {
  const int64_t id = how.id;
  DocumentSave unit{.posting = how.posting,
                    .run_save_rules = true,
                    .login = access.Login(),
                    .may_post = access.Holds("ПРОВЕДЕНИЕ"),
                    .prepare = [&](Record& prepared) -> Status {
                      if (how.allowed)
                        if (auto allowed = how.allowed(); !allowed) return allowed;
                      if (id > 0)
                        if (auto visible = access.Visible(id); !visible) return visible;
                      return ResolveReferences(prepared, object, access.Login(), how.header_references);
                    },
                    .before_write = [&](const Record& changed) -> Status {
                      if (auto missing = MissingRequired(object, changed, id > 0)) return Fail(*missing);
                      return Ok();
                    },
                    .check_written = [&](int64_t saved) { return access.Visible(saved); }};
  return SaveDocument(object, record, unit);
}

}  // namespace vorn::web
