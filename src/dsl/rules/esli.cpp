// ЕСЛИ condition ТО statements { ИНАЧЕЕСЛИ condition ТО statements } [ИНАЧЕ statements] КОНЕЦ
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

bool endsBranch(const Token& t) {
  return t.Type == tok::kKonec || t.Type == tok::kInache || t.Type == tok::kInacheesli;
}

// From ЕСЛИ or ИНАЧЕЕСЛИ past ТО: the condition text.
std::string readCondition(Parser& p) {
  p.NextToken();
  StatementText condition(TextMode::kSpaced);
  for (; p.CurToken().Type != tok::kEOF && p.CurToken().Type != tok::kTo; p.NextToken()) condition.Add(p.CurToken());
  p.NextToken();
  return condition.Text();
}

// Reads from ЕСЛИ or ИНАЧЕЕСЛИ up to (not including) the closing КОНЕЦ. An ИНАЧЕЕСЛИ becomes
// a nested ЕСЛИ in the else list, and that nested one takes the sections after it; beyond
// the nesting limit, where nothing is kept, the sections are read in a loop instead.
LogicAction readBranches(Parser& p, const LogicScope& scope) {
  const LogicScope inner = EnterNested(p, scope);
  LogicAction action;
  action.Type = "ЕСЛИ";
  action.Formula = readCondition(p);

  std::vector<LogicAction> then_list;
  std::vector<LogicAction> else_list;
  ParseStatementsUntil(p, then_list, inner, endsBranch);
  while (p.CurToken().Type == tok::kInacheesli || p.CurToken().Type == tok::kInache) {
    if (p.CurToken().Type == tok::kInacheesli && inner.depth <= kMaxStatementNesting) {
      else_list.push_back(readBranches(p, inner));
    } else if (p.CurToken().Type == tok::kInacheesli) {
      readCondition(p);
      ParseStatementsUntil(p, else_list, inner, endsBranch);
    } else {
      p.NextToken();
      ParseStatementsUntil(p, else_list, inner, endsBranch);
    }
  }
  action.Literal = NestedListJson(then_list);
  action.Target = NestedListJson(else_list);
  return action;
}

}  // namespace

void ParseEsli(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope) {
  LogicAction action = readBranches(p, scope);
  if (p.CurToken().Type == tok::kKonec) p.NextToken();
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
