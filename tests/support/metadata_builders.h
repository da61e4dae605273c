#pragma once
// Metadata records built directly, the way the configuration parser would store them, for
// tests that need a field, an object, a form element or a statement without parsing a
// configuration.
#include <map>
#include <string>
#include <vector>

#include "metadata/metadata.h"

namespace vorn::test {

inline FieldMetadata Field(std::string name, std::string type = data_type::kString, std::string ref_to = "") {
  FieldMetadata field;
  field.Name = std::move(name);
  field.Type = std::move(type);
  field.RefTo = std::move(ref_to);
  return field;
}

// A register or journal dimension.
inline FieldMetadata Dimension(std::string name, std::string type = data_type::kString) {
  FieldMetadata field = Field(std::move(name), std::move(type));
  field.IsDimension = true;
  return field;
}

// A numeric register or journal resource.
inline FieldMetadata Resource(std::string name) {
  FieldMetadata field = Field(std::move(name), data_type::kNumber);
  field.IsResource = true;
  return field;
}

inline ObjectMetadata Object(std::string name, std::string type, std::vector<FieldMetadata> fields = {},
                             std::vector<TablePartMetadata> parts = {}) {
  ObjectMetadata object;
  object.Name = std::move(name);
  object.Type = std::move(type);
  object.Fields = std::move(fields);
  object.TableParts = std::move(parts);
  return object;
}

inline MovementMetadata Movement(std::string journal, std::string type, std::map<std::string, std::string> mappings,
                                 std::string table_part = "") {
  MovementMetadata movement;
  movement.JournalName = std::move(journal);
  movement.Type = std::move(type);
  movement.Mappings = std::move(mappings);
  movement.TablePart = std::move(table_part);
  return movement;
}

inline UIElement Element(std::string id, std::string type = "", std::string label = "",
                         std::vector<UIElement> children = {}) {
  UIElement element;
  element.ID = std::move(id);
  element.Type = std::move(type);
  element.Label = std::move(label);
  element.Elements = std::move(children);
  return element;
}

inline LogicAction Action(std::string type, std::string target, std::string formula, std::string literal) {
  LogicAction action;
  action.Type = std::move(type);
  action.Target = std::move(target);
  action.Formula = std::move(formula);
  action.Literal = std::move(literal);
  return action;
}

inline LogicAction Calc(std::string target, std::string formula) {
  return Action("ВЫЧИСЛИТЬ", std::move(target), std::move(formula), "");
}

inline LogicRule Rule(std::string event, std::vector<LogicAction> actions) {
  LogicRule rule;
  rule.Event = std::move(event);
  rule.Actions = std::move(actions);
  return rule;
}

// A rule the form runs in the browser when the field `trigger` changes.
inline LogicRule OnChange(std::string trigger, std::vector<LogicAction> actions) {
  LogicRule rule = Rule("ПРИ_ИЗМЕНЕНИИ", std::move(actions));
  rule.Trigger = std::move(trigger);
  return rule;
}

}  // namespace vorn::test
