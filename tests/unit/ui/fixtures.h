/*
 * Builders that fill only the named members of metadata structs and leave the rest default, so
 * tests set extra properties afterwards. Calc makes a ВЫЧИСЛИТЬ action assigning a formula to a
 * target, and OnChange wraps actions in a ПРИ_ИЗМЕНЕНИИ rule keyed by its trigger field.
 */
#pragma once
// Small metadata builders shared by the ui tests.
#include <string>

#include "metadata/metadata.h"

namespace vorn::test {

inline FieldMetadata Field(std::string name, std::string type, std::string ref_to = "") {
  FieldMetadata field;
  field.Name = std::move(name);
  field.Type = std::move(type);
  field.RefTo = std::move(ref_to);
  return field;
}

inline UIElement Element(std::string id, std::string type, std::string label,
                         std::vector<UIElement> children = {}) {
  UIElement element;
  element.ID = std::move(id);
  element.Type = std::move(type);
  element.Label = std::move(label);
  element.Elements = std::move(children);
  return element;
}

inline LogicAction Calc(std::string target, std::string formula) {
  LogicAction action;
  action.Type = "ВЫЧИСЛИТЬ";
  action.Target = std::move(target);
  action.Formula = std::move(formula);
  return action;
}

inline LogicRule OnChange(std::string trigger, std::vector<LogicAction> actions) {
  return LogicRule{"ПРИ_ИЗМЕНЕНИИ", std::move(trigger), std::move(actions)};
}

}  // namespace vorn::test
