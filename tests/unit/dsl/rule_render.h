#pragma once
// Compact, readable forms of parsed statements and layouts for table-driven tests.
//  - A statement: Type(Target;Formula;Literal); a field holding a nested statement list
//    (JSON) is shown decoded as {statement statement ...}; "null" stays "null"; the
//    ИНАЧЕЕСЛИ sections of an ЕСЛИ (Actions) follow in [...].
//  - A layout: the element IDs in order, a container's members in {...}.
#include <string>
#include <vector>

#include "metadata/metadata.h"
#include "metadata/metadata_json.h"

namespace vorn::dsl::test {

std::string RenderStatements(const std::vector<LogicAction>& actions);

inline std::string RenderField(const std::string& text) {
  if (text.starts_with("[{")) {
    auto nested = ActionsFromJson(text);
    if (nested) return "{" + RenderStatements(*nested) + "}";
  }
  return text;
}

inline std::string RenderStatements(const std::vector<LogicAction>& actions) {
  std::string out;
  for (const LogicAction& a : actions) {
    if (!out.empty()) out += ' ';
    out += a.Type + "(" + RenderField(a.Target) + ";" + RenderField(a.Formula) + ";" + RenderField(a.Literal) + ")";
    if (a.Actions) out += "[" + RenderStatements(*a.Actions) + "]";
  }
  return out;
}

inline std::string RenderLayout(const std::vector<UIElement>& elements) {
  std::string out;
  for (const UIElement& e : elements) {
    if (!out.empty()) out += ' ';
    out += e.ID;
    if (!e.Elements.empty()) out += "{" + RenderLayout(e.Elements) + "}";
  }
  return out;
}

}  // namespace vorn::dsl::test
