/*
 * The statement builders all go through Action with the statement type first and three fixed slots
 * after it, so If, Loop, Try and Call differ only in which slot receives which argument or JSON
 * list. Procedure wraps a body as the ON_EXECUTE rule of a process object. LogicTest clears the
 * global registry before and after each test, so procedures and operators a test registers do not
 * reach the next one. It builds its context from the registry once the operator and function
 * tables are in it.
 */
#pragma once
// Nested statements built the way the configuration parser stores them (the inner lists as
// JSON), and a fixture with the operator and function tables registered in the process-wide
// registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/functions/functions.h"
#include "engine/operators/operators.h"
#include "metadata/metadata_json.h"
#include "metadata/registry.h"
#include "support/metadata_builders.h"

namespace vorn::test {

inline LogicAction If(std::string condition, const std::vector<LogicAction>& then_list,
                      const std::vector<LogicAction>& else_list = {}) {
  // An absent else branch is stored as the text null rather than as an empty JSON list; the
  // condition takes the slot after it and the then list the last one.
  return Action("ЕСЛИ", else_list.empty() ? "null" : ActionsToJson(else_list), std::move(condition),
                ActionsToJson(then_list));
}
inline LogicAction Loop(std::string collection, std::string item, const std::vector<LogicAction>& body) {
  return Action("ЦИКЛ", std::move(collection), std::move(item), ActionsToJson(body));
}
inline LogicAction Try(std::string error_var, const std::vector<LogicAction>& body,
                       const std::vector<LogicAction>& handler) {
  // The handler list goes in the slot before the body, the reverse of this function's parameter
  // order.
  return Action("ПОПЫТКА", std::move(error_var), ActionsToJson(handler), ActionsToJson(body));
}
inline LogicAction Call(std::string procedure, std::string args) {
  return Action("ВЫЗВАТЬ", std::move(procedure), "", std::move(args));
}
inline LogicAction Statement(std::string type, std::string literal = "") {
  // A plain statement has empty target and second slots and carries its expression in the last
  // slot, the one that holds the JSON list in the nested builders.
  return Action(std::move(type), "", "", std::move(literal));
}
inline LogicAction Return(std::string expr) { return Statement("ВОЗВРАТ", std::move(expr)); }
inline LogicAction Raise(std::string expr) { return Statement("ОШИБКА", std::move(expr)); }
// ExecuteLogicTest shows a BREAK placed directly in a rule being reported as unsupported.
inline LogicAction Break() { return Statement("BREAK"); }
inline LogicAction Continue() { return Statement("CONTINUE"); }

inline ObjectMetadata Procedure(std::string name, std::vector<LogicAction> body) {
  ObjectMetadata object = Object(std::move(name), object_type::kProcess);
  object.Rules.push_back(Rule("ON_EXECUTE", std::move(body)));
  return object;
}

inline Value Rows(std::vector<Record> rows) { return Value::RecordList(std::move(rows)); }

// A registry holding only the operator and function tables, and a fresh context.
class LogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalRegistry().Clear();
    RegisterOperators(GlobalRegistry());
    functions::RegisterFunctions(GlobalRegistry());
    // The context runs as user tester with role admin.
    context = std::make_unique<Context>(std::nullopt, "tester", "admin", GlobalRegistry());
  }
  void TearDown() override { GlobalRegistry().Clear(); }

  // An unset variable reads as the text <unset>, so an expectation can tell it apart from a
  // variable set to any value.
  Value Var(const std::string& name) const { return context->GetVar(name).value_or(Value("<unset>")); }

  std::unique_ptr<Context> context;
};

}  // namespace vorn::test
