// ЦИКЛ [ПО] collection КАК item statements КОНЕЦ
#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {

void ParseCiklPo(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope) {
  const LogicScope inner = EnterNested(p, scope);
  LogicAction action;
  action.Type = "ЦИКЛ";
  const int line = p.CurToken().Line;
  p.NextToken();
  // ПО is optional; CurUpper is empty for a quoted string, so a quoted 'ПО' stays part of the
  // collection.
  if (p.CurToken().Type == tok::kIdent && p.CurUpper() == "ПО") p.NextToken();

  StatementText collection(TextMode::kBare);
  // The collection text runs to КАК, КОНЕЦ or the end of input, across lines.
  for (; !p.AtEnd() && !p.CurIs(tok::kKonec) && !p.CurUpperIs("КАК"); p.NextToken()) collection.Add(p.CurToken());
  action.Target = collection.Text();
  if (p.CurUpper() == "КАК") {
    p.NextToken();
    // The item name is the Literal of the token after КАК, whatever its kind.
    action.Formula = p.CurToken().Literal;
    p.NextToken();
  }

  std::vector<LogicAction> body;
  ParseStatementsUntil(p, body, inner, [](const Token& t) { return t.Type == tok::kKonec; });
  WarnIfUnclosed(p, line, "ЦИКЛ", "КОНЕЦ");
  // КОНЕЦ is consumed only when present; at end of input the missing КОНЕЦ was just warned about.
  if (p.CurToken().Type == tok::kKonec) p.NextToken();
  // The body is kept serialized in Literal.
  action.Literal = NestedListJson(body);
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
