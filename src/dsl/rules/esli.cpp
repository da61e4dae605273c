// ЕСЛИ condition ТО statements { ИНАЧЕЕСЛИ condition ТО statements } [ИНАЧЕ statements] КОНЕЦ
//
// An ИНАЧЕЕСЛИ chain is stored flat, so that its size grows with its text: the ЕСЛИ keeps
// its own condition (Formula) and statements (Literal), each ИНАЧЕЕСЛИ becomes one entry of
// Actions (Type "ИНАЧЕЕСЛИ", Formula its condition, Literal its statements) and Target holds
// the ИНАЧЕ statements. Written as an ЕСЛИ inside the else list of the one before, every
// section would double the escaping of all that follows it.
#include <fmt/format.h>

#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

bool endsBranch(const Token& t) {
  return t.Type == tok::kKonec || t.Type == tok::kInache || t.Type == tok::kInacheesli;
}

// From ЕСЛИ or ИНАЧЕЕСЛИ past ТО: the condition text. A ТО missing from the keyword's line
// makes the condition run on to the next ТО, whatever stands between: said in a warning.
std::string readCondition(Parser& p) {
  const Token keyword = p.CurToken();
  p.NextToken();
  StatementText condition(TextMode::kSpaced);
  for (; p.CurToken().Type != tok::kEOF && p.CurToken().Type != tok::kTo; p.NextToken()) condition.Add(p.CurToken());
  if (p.AtEnd())
    p.Warn(keyword.Line, fmt::format("{} без ТО: весь текст до конца файла прочитан как условие", keyword.Literal));
  else if (p.CurToken().Line != keyword.Line)
    p.Warn(keyword.Line, fmt::format("{} без ТО в своей строке: условием прочитан текст до строки {}",
                                     keyword.Literal, p.CurToken().Line));
  p.NextToken();
  return condition.Text();
}

// Reads from ЕСЛИ or ИНАЧЕЕСЛИ up to (not including) the closing КОНЕЦ. An ИНАЧЕЕСЛИ that
// follows an ИНАЧЕ keeps its place after the ИНАЧЕ statements: it starts an ЕСЛИ of its own
// at the end of the else list, which takes the sections after it.
LogicAction readChain(Parser& p, const LogicScope& scope) {
  const LogicScope inner = EnterNested(p, scope);
  LogicAction action;
  action.Type = "ЕСЛИ";
  action.Formula = readCondition(p);

  std::vector<LogicAction> then_list;
  std::vector<LogicAction> else_list;
  std::vector<LogicAction> branches;
  bool in_else = false;
  ParseStatementsUntil(p, then_list, inner, endsBranch);
  while (p.CurToken().Type == tok::kInacheesli || p.CurToken().Type == tok::kInache) {
    if (p.CurToken().Type == tok::kInache) {
      in_else = true;
      p.NextToken();
      ParseStatementsUntil(p, else_list, inner, endsBranch);
    } else if (in_else && inner.depth <= kMaxStatementNesting) {
      else_list.push_back(readChain(p, inner));
    } else {
      LogicAction branch;
      branch.Type = "ИНАЧЕЕСЛИ";
      branch.Formula = readCondition(p);
      std::vector<LogicAction> statements;
      ParseStatementsUntil(p, statements, inner, endsBranch);
      branch.Literal = NestedListJson(statements);
      branches.push_back(std::move(branch));
    }
  }
  action.Literal = NestedListJson(then_list);
  action.Target = NestedListJson(else_list);
  if (!branches.empty()) action.Actions = std::move(branches);
  return action;
}

}  // namespace

void ParseEsli(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope) {
  const int line = p.CurToken().Line;
  LogicAction action = readChain(p, scope);
  WarnIfUnclosed(p, line, "ЕСЛИ", "КОНЕЦ");
  if (p.CurToken().Type == tok::kKonec) p.NextToken();
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
