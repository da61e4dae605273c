#pragma once
// The statements of configured logic (handler bodies, procedure bodies, nested lists) and
// the rules that read them. Every rule starts on its keyword, appends at most one statement
// to the list it is given and never raises. Nested statement lists are stored as JSON text
// ("null" for a list that stayed empty).
#include <functional>
#include <string>
#include <vector>

#include "dsl/parser.h"
#include "dsl/rules/statement_text.h"
#include "metadata/metadata.h"

namespace vorn::dsl {

using TokenTest = std::function<bool(const Token&)>;

// Where statements are being read.
struct LogicScope {
  // The object whose handler is read (null in procedures, schedules and endpoints); a
  // ДВИЖЕНИЕ statement uses it to recognise its table part.
  const ObjectMetadata* owner = nullptr;
  // How many statement lists enclose the statements read here (0: a handler's own list).
  int depth = 0;
};

// A nested list is JSON text inside the JSON text of its statement, so every level doubles
// the escaping of all it contains: a statement 25 levels deep would take gigabytes. Lists
// deeper than this are read (to stay in step) but not kept, with one syntax error.
inline constexpr int kMaxStatementNesting = 16;

// The scope of the nested lists of the statement starting at the current token; records
// the nesting error when they are the first level beyond the limit.
LogicScope EnterNested(Parser& p, const LogicScope& scope);

// The statement dispatcher: reads one statement starting at the current token; a token
// that starts no statement is skipped.
void ParseLogicCommand(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope);
// ParseLogicCommand, advancing one token when the call consumed nothing.
void ParseGuardedCommand(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope);
// Statements until `stop` holds for the current token or the input ends; the stopping
// token stays current.
void ParseStatementsUntil(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope, const TokenTest& stop);

void ParseVychislit(Parser& p, std::vector<LogicAction>& out);  // also ЗАПОЛНИТЬ, ПРИСВОИТЬ
void ParseEsli(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope);
void ParseCiklPo(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope);
void ParsePopytka(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope);
void ParseVyzvat(Parser& p, std::vector<LogicAction>& out);
// ВЫВЕСТИ, ОШИБКА, ОТЛАДКА, ВОЗВРАТ: the statement `type` with the rest of the line.
void ParseVyvesti(Parser& p, std::vector<LogicAction>& out, const std::string& type);
void ParseOtvetit(Parser& p, std::vector<LogicAction>& out);
void ParseVhodyaschiyJson(Parser& p, std::vector<LogicAction>& out);
void ParseDvizhenieCommand(Parser& p, std::vector<LogicAction>& out, const LogicScope& scope);

// The JSON text of a nested statement list; "null" when it is empty.
std::string NestedListJson(const std::vector<LogicAction>& actions);

// Same-line rule: the text of the tokens on the line of the current token, which is
// consumed with them. Nothing is taken when the current token begins on a later line than
// `after_line` (the line of the keyword or sign before it). Stops before a token for which
// `stop` holds.
std::string TakeRestOfLine(Parser& p, int after_line, TextMode mode, const TokenTest& stop = nullptr);

// The current token's Literal, consumed, when it is neither ILLEGAL nor the end and begins
// on `after_line`; otherwise the empty text and nothing is consumed.
std::string TakeWordOnLine(Parser& p, int after_line);

}  // namespace vorn::dsl
