// ПОПЫТКА statements [ИСКЛЮЧЕНИЕ [variable] statements] КОНЕЦ_ПОПЫТКИ
// A plain КОНЕЦ does not end the block.
#include "core/unicode.h"
#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

// A string or a name after "." never ends a block.
bool isWord(const Token& t, const char* word) { return t.Type != tok::kString && !t.AfterDot && ToUpper(t.Literal) == word; }

}  // namespace

void ParsePopytka(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope) {
  const LogicScope inner = EnterNested(p, scope);
  LogicAction action;
  action.Type = "ПОПЫТКА";
  const int line = p.CurToken().Line;
  p.NextToken();

  std::vector<LogicAction> protected_list;
  ParseStatementsUntil(p, protected_list, inner,
                       [](const Token& t) { return isWord(t, "ИСКЛЮЧЕНИЕ") || isWord(t, "КОНЕЦ_ПОПЫТКИ"); });
  std::vector<LogicAction> handler_list;
  if (isWord(p.CurToken(), "ИСКЛЮЧЕНИЕ")) {
    p.NextToken();
    if (p.CurToken().Type == tok::kIdent) {
      action.Target = p.CurToken().Literal;
      p.NextToken();
    }
    ParseStatementsUntil(p, handler_list, inner, [](const Token& t) { return isWord(t, "КОНЕЦ_ПОПЫТКИ"); });
  }
  WarnIfUnclosed(p, line, "ПОПЫТКА", "КОНЕЦ_ПОПЫТКИ");
  if (isWord(p.CurToken(), "КОНЕЦ_ПОПЫТКИ")) p.NextToken();
  action.Formula = NestedListJson(handler_list);
  action.Literal = NestedListJson(protected_list);
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
