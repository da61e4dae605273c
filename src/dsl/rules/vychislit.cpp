// ВЫЧИСЛИТЬ target[.member] = expression (also ЗАПОЛНИТЬ and ПРИСВОИТЬ).
#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

bool endsFormula(const Token& t) { return t.Type == tok::kKonec || t.Type == tok::kDedent || t.Type == tok::kEOF; }

}  // namespace

void ParseVychislit(Parser& p, std::vector<LogicAction>& out) {
  LogicAction action;
  action.Type = "ВЫЧИСЛИТЬ";
  p.NextToken();
  if (!AtNameRefused(p)) {
    action.Target = p.CurToken().Literal;
    if (p.PeekToken().Type == tok::kDot) {
      p.NextToken();
      p.NextToken();
      if (!AtNameRefused(p)) action.Target += "." + p.CurToken().Literal;
    }
  }
  if (p.ExpectPeek(tok::kAssign)) {
    const int sign_line = p.CurToken().Line;
    p.NextToken();
    // The formula's last token is consumed with it: left current, a word such as 'Ошибка'
    // or Возврат ending the formula would be read again as a statement or a block end.
    const Token first = p.CurToken();
    if (!endsFormula(first) && StartLine(first) <= sign_line) {
      StatementText formula(TextMode::kFormula);
      formula.Add(first);
      while (p.PeekToken().Line == first.Line && !endsFormula(p.PeekToken())) {
        p.NextToken();
        formula.Add(p.CurToken());
      }
      action.Formula = formula.Text();
      p.NextToken();
    }
  }
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
