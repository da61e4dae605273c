// ОТВЕТИТЬ code body: the answer of a configured endpoint. The body is the joined text of
// the rest of the line, so «ОТВЕТИТЬ 201 {"id": 5}» answers 201 with {"id":5}.
#include "dsl/rules/statements.h"

namespace vorn::dsl {

void ParseOtvetit(Parser& p, std::vector<LogicAction>& out) {
  LogicAction action;
  action.Type = "ACTION_RESPOND";
  const int line = p.CurToken().Line;
  p.NextToken();
  action.Target = TakeWordOnLine(p, line);
  if (!action.Target.empty()) action.Literal = TakeRestOfLine(p, line, TextMode::kJoined);
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
