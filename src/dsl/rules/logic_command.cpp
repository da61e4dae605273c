// The statement dispatcher and the loops that read statement lists.
#include <fmt/format.h>

#include <string>

#include "dsl/rules/statements.h"
#include "metadata/metadata_json.h"

namespace vorn::dsl {
namespace {

// A statement with no operand: only its keyword is consumed.
void appendBare(Parser& p, std::vector<LogicAction>& out, const char* type) {
  LogicAction action;
  action.Type = type;
  out.push_back(std::move(action));
  p.NextToken();
}

// Steps over a ЕСЛИ, ЦИКЛ or ПОПЫТКА in a list beyond the nesting limit, where nothing is
// kept, together with every block inside it: without recursion, so that any depth of
// nesting is read in step. The block ends are those of the statement rules.
void skipBlock(Parser& p, const LogicScope& scope) {
  // The stack of blocks still open; the loop ends when it empties after the first block's closing
  // word.
  enum Block { kIf, kLoop, kTry };  // kTry ends at КОНЕЦ_ПОПЫТКИ, the others at КОНЕЦ
  std::vector<Block> open;
  // Statements inside skipped blocks are parsed into this list and thrown away.
  std::vector<LogicAction> dropped;
  // Always moves at least one token, then stops at the predicate or the end of input.
  const auto skipPast = [&p](auto stops) {
    do p.NextToken();
    while (!p.AtEnd() && !stops());
  };
  do {
    const std::string word = p.CurUpper();
    // An empty stack reads as kIf; on the first pass the word is ЕСЛИ, ЦИКЛ or ПОПЫТКА, so
    // something is always pushed.
    const Block top = open.empty() ? kIf : open.back();
    // ИНАЧЕЕСЛИ counts only inside an open ЕСЛИ; either header is skipped up to ТО and then past
    // it.
    if (word == "ЕСЛИ" || (word == "ИНАЧЕЕСЛИ" && top == kIf)) {
      if (word == "ЕСЛИ") open.push_back(kIf);
      skipPast([&p] { return p.CurIs(tok::kTo); });
      p.NextToken();
    } else if (word == "ЦИКЛ") {
      open.push_back(kLoop);
      // A ЦИКЛ header is skipped to КАК or КОНЕЦ; after КАК that word and the one following it are
      // consumed.
      skipPast([&p] { return p.CurIs(tok::kKonec) || p.CurUpperIs("КАК"); });
      if (p.CurUpperIs("КАК")) {
        p.NextToken();
        p.NextToken();
      }
    } else if (word == "ПОПЫТКА") {
      open.push_back(kTry);
      p.NextToken();
    } else if (top == kTry ? word == "КОНЕЦ_ПОПЫТКИ" : p.CurIs(tok::kKonec)) {
      open.pop_back();
      p.NextToken();
    } else {
      // Any other statement is read by the normal rules, which guarantee progress.
      ParseGuardedCommand(p, dropped, scope);
    }
  } while (!open.empty() && !p.AtEnd());
}

}  // namespace

void ParseLogicCommand(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope) {
  const Token& cur = p.CurToken();
  const std::string& word = p.CurUpper();
  // Past the nesting limit, blocks are stepped over without recursion, which bounds the call depth
  // for any input.
  if (scope.depth > kMaxStatementNesting && (word == "ЕСЛИ" || word == "ЦИКЛ" || word == "ПОПЫТКА"))
    return skipBlock(p, scope);
  // A statement is recognised either by its keyword token or by its upper-cased word.
  if (cur.Type == tok::kEsli || word == "ЕСЛИ") return ParseEsli(p, out, scope);
  if (cur.Type == tok::kVychislit || word == "ВЫЧИСЛИТЬ" || word == "ЗАПОЛНИТЬ" || word == "ПРИСВОИТЬ")
    return ParseVychislit(p, out);
  if (cur.Type == tok::kVyvesti || word == "ВЫВЕСТИ") return ParseVyvesti(p, out, "ВЫВЕСТИ");
  // These words share the output rule and pass their own word as its type.
  if (word == "ОШИБКА" || word == "ОТЛАДКА" || word == "ВОЗВРАТ") return ParseVyvesti(p, out, word);
  if (word == "ПОПЫТКА") return ParsePopytka(p, out, scope);
  if (word == "ВЫЗВАТЬ") return ParseVyzvat(p, out);
  if (word == "ЦИКЛ") return ParseCiklPo(p, out, scope);
  if (word == "ДВИЖЕНИЕ") return ParseDvizhenieCommand(p, out, scope);
  if (word == "ОТВЕТИТЬ") return ParseOtvetit(p, out);
  if (word == "ВХОДЯЩИЙ_JSON") return ParseVhodyaschiyJson(p, out);
  if (word == "ПРЕРВАТЬ") return appendBare(p, out, "BREAK");
  if (word == "ПРОДОЛЖИТЬ") return appendBare(p, out, "CONTINUE");
  p.SkipUnexpected();
}

void ParseGuardedCommand(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope) {
  const uint64_t before = p.Consumed();
  ParseLogicCommand(p, out, scope);
  // Forces progress when the command consumed nothing, so every caller's loop advances by at least
  // one token.
  if (p.Consumed() == before) p.NextToken();
}

void ParseStatementsUntil(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope, const TokenTest& stop) {
  std::vector<LogicAction> dropped;
  // Beyond the nesting limit statements are still read, keeping the token position right, but into
  // a list that is discarded.
  std::vector<LogicAction>& into = scope.depth <= kMaxStatementNesting ? out : dropped;
  while (p.CurToken().Type != tok::kEOF && !stop(p.CurToken())) ParseGuardedCommand(p, into, scope);
}

LogicScope EnterNested(Parser& p, const LogicScope& scope) {
  const LogicScope inner{scope.owner, scope.depth + 1};
  // Reported only on the step that crosses the limit: with a limit N, depth N+1 reports and deeper
  // levels do not.
  if (inner.depth == kMaxStatementNesting + 1)
    p.AddError(fmt::format("строка {}: слишком глубокая вложенность операторов (больше {} уровней)", p.CurToken().Line,
                           kMaxStatementNesting));
  return inner;
}

std::string NestedListJson(const std::vector<LogicAction>& actions) {
  // An empty list is stored as JSON null, not as an empty array.
  return actions.empty() ? "null" : ActionsToJson(actions);
}

std::string TakeRestOfLine(Parser& p, int after_line, TextMode mode, const TokenTest& stop) {
  StatementText text(mode);
  const Token first = p.CurToken();
  // A first token on a later line than after_line means nothing follows on the statement's line:
  // nothing is consumed.
  if (first.Type == tok::kEOF || StartLine(first) > after_line) return text.Text();
  // Takes tokens while they stay on the first token's line, stopping early at the end of input or
  // at a token the optional test accepts.
  for (Token t = first; t.Type != tok::kEOF && t.Line == first.Line && !(stop && stop(t)); t = p.CurToken()) {
    text.Add(t);
    p.NextToken();
  }
  return text.Text();
}

std::string TakeWordOnLine(Parser& p, int after_line) {
  const Token word = p.CurToken();
  // An empty result means no word on the line; otherwise exactly one token is consumed.
  if (word.Type == tok::kEOF || word.Type == tok::kIllegal || StartLine(word) > after_line) return "";
  p.NextToken();
  return word.Literal;
}

}  // namespace vorn::dsl
