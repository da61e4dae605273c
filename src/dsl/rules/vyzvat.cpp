// ВЫЗВАТЬ name [( arguments )]: «ВЫЗВАТЬ Отчеты.Пересчитать(Период, 'полный')» calls
// «Отчеты.Пересчитать» with «Период,полный».
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

bool isNamePart(const Token& t) { return t.Type == tok::kIdent || t.Type == tok::kProcedura || t.Literal == "."; }

}  // namespace

void ParseVyzvat(Parser& p, std::vector<LogicAction>& out) {
  LogicAction action;
  action.Type = "ВЫЗВАТЬ";
  p.NextToken();
  StatementText name(TextMode::kBare);
  for (; isNamePart(p.CurToken()); p.NextToken()) name.Add(p.CurToken());
  action.Target = name.Text();
  if (p.CurToken().Literal == "(") {
    p.NextToken();
    StatementText arguments(TextMode::kBare);
    for (Token t = p.CurToken(); t.Type != tok::kEOF && t.Literal != ")" && t.Literal != "КОНЕЦ"; t = p.CurToken()) {
      arguments.Add(t);
      p.NextToken();
    }
    action.Literal = arguments.Text();
    if (p.CurToken().Literal == ")") p.NextToken();
  }
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
