// ВЫВЕСТИ, ОШИБКА, ОТЛАДКА, ВОЗВРАТ: the keyword and the expression on the rest of its line.
#include "dsl/rules/statements.h"

namespace vorn::dsl {

void ParseVyvesti(Parser& p, std::vector<LogicAction>& out, const std::string& type) {
  LogicAction action;
  action.Type = type;
  const int line = p.CurToken().Line;
  p.NextToken();
  action.Literal = TakeRestOfLine(p, line, TextMode::kJoined);
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
