/*
 * Converts metadata records to JSON text and reads statement lists back. The writers assemble the
 * text by hand, quoting each text with JsonString. ActionToJson and ActionsToJson call each other
 * for nested lists, and MovementToJson writes the movement. The reader parses with ParseJson, then
 * ActionsFromValue and ActionFromValue walk the parsed value, taking non-text members as empty
 * text. UI records are built through AppendKey, which adds a comma only once something follows the
 * opening brace, and through ListToJson, which calls the matching ToJson overload for each item.
 */
#include "metadata/metadata_json.h"

#include "core/json.h"

namespace vorn {
namespace {

std::string MappingsToJson(const std::optional<std::map<std::string, std::string>>& mappings) {
  // An absent map is written as null and an empty one as {}, so MovementFromValue can restore the
  // difference. std::map iterates by key, so {b:1, a:2} comes out as {"a":"2","b":"1"}.
  if (!mappings) return "null";
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : *mappings) {
    if (!first) out += ',';
    first = false;
    out += JsonString(key) + ":" + JsonString(value);
  }
  return out + "}";
}

std::string ActionToJson(const LogicAction& action) {
  return "{\"Type\":" + JsonString(action.Type) + ",\"Target\":" + JsonString(action.Target) +
         ",\"Formula\":" + JsonString(action.Formula) + ",\"Literal\":" + JsonString(action.Literal) +
         ",\"Movement\":" + MovementToJson(action.Movement) + ",\"Actions\":" + ActionsToJson(action.Actions) + "}";
}

// A value of any kind other than text, such as a number, reads back as empty text rather than
// failing.
std::string TextOf(const Record& record, const std::string& key) {
  const Value& value = Get(record, key);
  return value.IsText() ? value.AsText() : std::string();
}

MovementMetadata MovementFromValue(const Value& value) {
  MovementMetadata movement;
  // Input that is not a record yields an all-empty movement with Mappings absent.
  if (!value.IsRecord()) return movement;
  const Record& record = value.AsRecord();
  movement.JournalName = TextOf(record, "journal_name");
  movement.Type = TextOf(record, "type");
  movement.DebitAccount = TextOf(record, "debit_account");
  movement.CreditAccount = TextOf(record, "credit_account");
  movement.TablePart = TextOf(record, "table_part");
  const Value& mappings = Get(record, "mappings");
  // Only a record creates Mappings; anything else leaves it absent. Items that are not text are
  // kept in their ToText form.
  if (mappings.IsRecord()) {
    movement.Mappings.emplace();
    for (const auto& [key, item] : mappings.AsRecord()) (*movement.Mappings)[key] = item.IsText() ? item.AsText() : ToText(item);
  }
  return movement;
}

// Declared ahead because ActionFromValue and ActionsFromValue recurse into each other through the
// Actions member.
std::vector<LogicAction> ActionsFromValue(const Value& value);

LogicAction ActionFromValue(const Value& value) {
  LogicAction action;
  if (!value.IsRecord()) return action;
  const Record& record = value.AsRecord();
  action.Type = TextOf(record, "Type");
  action.Target = TextOf(record, "Target");
  action.Formula = TextOf(record, "Formula");
  action.Literal = TextOf(record, "Literal");
  action.Movement = MovementFromValue(Get(record, "Movement"));
  const Value& nested = Get(record, "Actions");
  // Only a list sets Actions, so null leaves it absent, matching the null that ActionsToJson
  // writes for an absent list.
  if (nested.IsList()) action.Actions = ActionsFromValue(nested);
  return action;
}

std::vector<LogicAction> ActionsFromValue(const Value& value) {
  std::vector<LogicAction> actions;
  // Input that is not a list gives an empty list. Each item that is not a record becomes an
  // all-empty action rather than being dropped.
  if (!value.IsList()) return actions;
  for (const auto& item : value.AsList()) actions.push_back(ActionFromValue(item));
  return actions;
}

void AppendKey(std::string& out, const char* key, const std::string& json) {
  // A size greater than 1 means something already follows the opening brace, so the first key gets
  // no comma; `out` must start with "{".
  if (out.size() > 1) out += ',';
  out += '"';
  out += key;
  out += "\":";
  out += json;
}

template <class T>
std::string ListToJson(const std::vector<T>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += ToJson(items[i]);
  }
  return out + "]";
}

}  // namespace

std::string MovementToJson(const MovementMetadata& m) {
  return "{\"journal_name\":" + JsonString(m.JournalName) + ",\"type\":" + JsonString(m.Type) +
         ",\"debit_account\":" + JsonString(m.DebitAccount) + ",\"credit_account\":" + JsonString(m.CreditAccount) +
         ",\"table_part\":" + JsonString(m.TablePart) + ",\"mappings\":" + MappingsToJson(m.Mappings) + "}";
}

std::string ActionsToJson(const std::vector<LogicAction>& actions) {
  std::string out = "[";
  for (size_t i = 0; i < actions.size(); ++i) {
    if (i) out += ',';
    out += ActionToJson(actions[i]);
  }
  return out + "]";
}

// An absent list is written as null, and a present but empty one as [].
std::string ActionsToJson(const std::optional<std::vector<LogicAction>>& actions) {
  return actions ? ActionsToJson(*actions) : "null";
}

Result<std::vector<LogicAction>> ActionsFromJson(std::string_view text) {
  // Empty text and a literal null return an empty list without parsing.
  if (text.empty() || text == "null") return std::vector<LogicAction>{};
  auto value = ParseJson(text);
  if (!value) return Fail(value.error());
  // A parsed null also yields an empty list through ActionsFromValue. Any other kind, such as a
  // record, is rejected.
  if (!value->IsList() && !value->IsNull()) return Fail("некорректный JSON: ожидался список операторов");
  return ActionsFromValue(*value);
}

std::string ToJson(const UIColumn& c) {
  std::string out = "{";
  AppendKey(out, "name", JsonString(c.Name));
  AppendKey(out, "label", JsonString(c.Label));
  AppendKey(out, "type", JsonString(c.Type));
  // Name, label and type are always written; RefTo and FilterCategory only when they are
  // non-empty.
  if (!c.RefTo.empty()) AppendKey(out, "ref_to", JsonString(c.RefTo));
  if (!c.FilterCategory.empty()) AppendKey(out, "filter_category", JsonString(c.FilterCategory));
  return out + "}";
}

std::string ToJson(const UIElement& e) {
  std::string out = "{";
  AppendKey(out, "id", JsonString(e.ID));
  AppendKey(out, "type", JsonString(e.Type));
  AppendKey(out, "label", JsonString(e.Label));
  // A value that is present but null is omitted, just like an absent one.
  if (e.Value && !e.Value->IsNull()) AppendKey(out, "value", ToJson(*e.Value));
  if (!e.Placeholder.empty()) AppendKey(out, "placeholder", JsonString(e.Placeholder));
  if (e.Required) AppendKey(out, "required", "true");
  if (e.ReadOnly) AppendKey(out, "read_only", "true");
  if (!e.Style.empty()) AppendKey(out, "style", JsonString(e.Style));
  if (!e.Options.empty()) {
    std::string options = "[";
    // Writes a flat list of JSON strings, so {"a","b"} gives ["a","b"].
    for (size_t i = 0; i < e.Options.size(); ++i) options += (i ? "," : "") + JsonString(e.Options[i]);
    AppendKey(out, "options", options + "]");
  }
  if (!e.Columns.empty()) AppendKey(out, "columns", ListToJson(e.Columns));
  if (!e.Elements.empty()) AppendKey(out, "elements", ListToJson(e.Elements));
  if (e.AutoLookup) AppendKey(out, "auto_lookup", "true");
  if (e.DisableFolderSelect) AppendKey(out, "disable_folder_select", "true");
  if (!e.RefTo.empty()) AppendKey(out, "ref_to", JsonString(e.RefTo));
  if (!e.FilterCategory.empty()) AppendKey(out, "filter_category", JsonString(e.FilterCategory));
  if (!e.RawHTML.empty()) AppendKey(out, "raw_html", JsonString(e.RawHTML));
  if (e.IsRaw) AppendKey(out, "is_raw", "true");
  return out + "}";
}

std::string ToJson(const UIDescriptor& d) {
  std::string out = "{";
  AppendKey(out, "title", JsonString(d.Title));
  AppendKey(out, "object_type", JsonString(d.ObjectType));
  AppendKey(out, "object_name", JsonString(d.ObjectName));
  // Unlike the nested lists inside an element, empty top-level elements are written as null rather
  // than omitted; data and uptime are always written.
  AppendKey(out, "elements", d.Elements.empty() ? "null" : ListToJson(d.Elements));
  AppendKey(out, "logic_js", JsonString(d.LogicJS));
  AppendKey(out, "data", ToJson(d.Data));
  if (!d.StatusLabel.empty()) AppendKey(out, "status_label", JsonString(d.StatusLabel));
  if (!d.StatusColor.empty()) AppendKey(out, "status_color", JsonString(d.StatusColor));
  AppendKey(out, "uptime", JsonString(d.Uptime));
  return out + "}";
}

}  // namespace vorn
