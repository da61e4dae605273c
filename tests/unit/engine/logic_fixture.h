#pragma once
// Statements built the way the configuration parser stores them, and a fixture with the
// operator and function tables registered in the process-wide registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/functions/functions.h"
#include "engine/operators/operators.h"
#include "metadata/metadata_json.h"
#include "metadata/registry.h"

namespace vorn::test {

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
inline LogicAction If(std::string condition, const std::vector<LogicAction>& then_list,
                      const std::vector<LogicAction>& else_list = {}) {
  return Action("ЕСЛИ", else_list.empty() ? "null" : ActionsToJson(else_list), std::move(condition),
                ActionsToJson(then_list));
}
inline LogicAction Loop(std::string collection, std::string item, const std::vector<LogicAction>& body) {
  return Action("ЦИКЛ", std::move(collection), std::move(item), ActionsToJson(body));
}
inline LogicAction Try(std::string error_var, const std::vector<LogicAction>& body,
                       const std::vector<LogicAction>& handler) {
  return Action("ПОПЫТКА", std::move(error_var), ActionsToJson(handler), ActionsToJson(body));
}
inline LogicAction Call(std::string procedure, std::string args) {
  return Action("ВЫЗВАТЬ", std::move(procedure), "", std::move(args));
}
inline LogicAction Statement(std::string type, std::string literal = "") {
  return Action(std::move(type), "", "", std::move(literal));
}
inline LogicAction Return(std::string expr) { return Statement("ВОЗВРАТ", std::move(expr)); }
inline LogicAction Raise(std::string expr) { return Statement("ОШИБКА", std::move(expr)); }
inline LogicAction Break() { return Statement("BREAK"); }
inline LogicAction Continue() { return Statement("CONTINUE"); }

inline LogicRule Rule(std::string event, std::vector<LogicAction> actions) {
  LogicRule rule;
  rule.Event = std::move(event);
  rule.Actions = std::move(actions);
  return rule;
}

inline ObjectMetadata Procedure(std::string name, std::vector<LogicAction> body) {
  ObjectMetadata object;
  object.Name = std::move(name);
  object.Type = object_type::kProcess;
  object.Rules.push_back(Rule("ON_EXECUTE", std::move(body)));
  return object;
}

inline FieldMetadata Field(std::string name, std::string type, std::string ref_to = "") {
  FieldMetadata field;
  field.Name = std::move(name);
  field.Type = std::move(type);
  field.RefTo = std::move(ref_to);
  return field;
}

inline Value Rows(std::vector<Record> rows) { return Value::RecordList(std::move(rows)); }

// A registry holding only the operator and function tables, and a fresh context.
class LogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalRegistry().Clear();
    RegisterOperators(GlobalRegistry());
    functions::RegisterFunctions(GlobalRegistry());
    context = std::make_unique<Context>(std::nullopt, "tester", "admin", GlobalRegistry());
  }
  void TearDown() override { GlobalRegistry().Clear(); }

  Value Var(const std::string& name) const { return context->GetVar(name).value_or(Value("<unset>")); }

  std::unique_ptr<Context> context;
};

}  // namespace vorn::test
