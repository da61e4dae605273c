// ВХОДЯЩИЙ_JSON name: puts the body of the endpoint request into the variable `name`.
#include "dsl/rules/statements.h"

namespace vorn::dsl {

void ParseVhodyaschiyJson(Parser& p, std::vector<LogicAction>& out) {
  LogicAction action;
  action.Type = "ACTION_INCOMING_JSON";
  const int line = p.CurToken().Line;
  p.NextToken();
  action.Target = TakeWordOnLine(p, line);
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
