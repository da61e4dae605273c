// ПРОЦЕДУРА name [( parameters )] { statement } КОНЕЦ: registers a "PROCESS" object whose
// only rule (event "ON_EXECUTE") holds the body. Parameters are not recorded.
#include <set>
#include <string>

#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

bool startsProcedureStatement(const std::string& word) {
  // Only these words start a statement; any other token in the body is skipped one at a time.
  static const std::set<std::string> words = {
      "ЕСЛИ",    "ЦИКЛ",     "ОШИБКА",        "ОТЛАДКА",   "ПОПЫТКА",       "ВОЗВРАТ",
      "ВЫВЕСТИ", "ВЫЗВАТЬ",  "ДВИЖЕНИЕ",      "ВЫЧИСЛИТЬ", "ЗАПОЛНИТЬ",     "ПРИСВОИТЬ",
      "ПЕРЕМ",   "ОЧИСТИТЬ", "УДАЛИТЬ_ПЕРЕМ", "ОТВЕТИТЬ",  "ВХОДЯЩИЙ_JSON",
  };
  return words.count(word) > 0;
}

// КОНЕЦ ends the body whether it arrives as a keyword token or as a plain word.
bool endsProcedure(const Parser& p) { return p.CurToken().Type == tok::kKonec || p.CurUpper() == "КОНЕЦ"; }

}  // namespace

void ParseProcedura(Parser& p) {
  const int line = p.CurToken().Line;
  if (!ExpectName(p)) return;
  ObjectMetadata procedure;
  procedure.Name = p.CurToken().Literal;
  procedure.Type = object_type::kProcess;
  // With a parameter list, tokens up to ")" are stepped over; the NextToken below then moves past
  // ")" or, without a list, past the name.
  if (p.PeekToken().Type == tok::kLParen) {
    p.NextToken();
    while (p.CurToken().Type != tok::kRParen && p.CurToken().Type != tok::kEOF) p.NextToken();
  }
  p.NextToken();

  LogicRule rule;
  rule.Event = "ON_EXECUTE";
  while (p.CurToken().Type != tok::kEOF && !endsProcedure(p)) {
    if (startsProcedureStatement(p.CurUpper())) {
      // An empty scope: the statements have no owning object.
      ParseGuardedCommand(p, rule.Actions, LogicScope{});
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "ПРОЦЕДУРА " + procedure.Name, "КОНЕЦ");
  // The closing КОНЕЦ is consumed only when present; at the end of input nothing is.
  if (endsProcedure(p)) p.NextToken();
  procedure.Rules.push_back(std::move(rule));
  // The procedure is registered even when the warning above reported it unclosed.
  RegisterDeclared(p, procedure, line);
  LogParserOk("Успешно зарегистрирована процедура: " + procedure.Name);
}

}  // namespace vorn::dsl
