// ПРИ event [field] { statement } КОНЕЦ: one event handler, appended to the object's Rules.
#include <fmt/format.h>

#include <set>
#include <string>
#include <unordered_map>

#include "dsl/rules/nested_rules.h"
#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

const std::unordered_map<std::string, std::string>& eventsByWord() {
  static const std::unordered_map<std::string, std::string> events = {
      {"ПРОВЕДЕНИИ", "ПРИ_ПРОВЕДЕНИИ"}, {"СОХРАНЕНИИ", "ПРИ_СОХРАНЕНИИ"}, {"ОТМЕНЕ", "ПРИ_ОТМЕНЕ"},
      {"СОЗДАНИИ", "ON_CREATE"},        {"ОТКРЫТИИ", "ON_OPEN"},          {"ВВОДЕ", "ON_INPUT"},
      {"ЗАКРЫТИИ", "ON_CLOSE"},         {"УДАЛЕНИИ", "ON_DELETE"},
  };
  return events;
}

// Words that start a statement of a handler body.
bool startsHandlerStatement(const std::string& word) {
  static const std::set<std::string> words = {
      "ВЫЧИСЛИТЬ", "ВЫВЕСТИ", "ДВИЖЕНИЕ", "ЗАПОЛНИТЬ", "ПРИСВОИТЬ", "ЕСЛИ",       "ЦИКЛ",     "ПОПЫТКА",
      "ВЫЗВАТЬ",   "ОШИБКА",  "ОТЛАДКА",  "ВОЗВРАТ",   "ПРЕРВАТЬ",  "ПРОДОЛЖИТЬ", "ОТВЕТИТЬ", "ВХОДЯЩИЙ_JSON",
  };
  return words.count(word) > 0;
}

// ИЗМЕНЕНИИ field or ИЗМЕНЕНИИ part.column; without a following identifier the trigger stays
// empty and nothing more is consumed.
std::string readTrigger(Parser& p) {
  if (p.CurToken().Type != tok::kIdent) return "";
  std::string trigger = p.CurToken().Literal;
  if (p.PeekToken().Type == tok::kDot) {
    p.NextToken();
    p.NextToken();
    if (!AtNameRefused(p)) trigger += "." + p.CurToken().Literal;
  }
  p.NextToken();
  return trigger;
}

// A handler whose trigger is empty never runs: said in a warning, with the word that was not
// taken as the field when it stands on the line of ИЗМЕНЕНИИ.
void warnEmptyTrigger(Parser& p, int line) {
  const Token& next = p.CurToken();
  if (next.Line == line && next.Type != tok::kEOF)
    p.Warn(line, fmt::format("ПРИ ИЗМЕНЕНИИ {0}: «{0}» — ключевое слово, а не имя поля; обработчик никогда не "
                             "сработает",
                             next.Literal));
  else
    p.Warn(line, "ПРИ ИЗМЕНЕНИИ без имени поля: обработчик никогда не сработает");
}

}  // namespace

void ParsePri(Parser& p, ObjectMetadata& object) {
  LogicRule rule;
  const int line = p.CurToken().Line;
  p.NextToken();
  const std::string word = p.CurUpper();
  const std::string written = p.CurToken().Literal;
  p.NextToken();
  if (word == "ИЗМЕНЕНИИ") {
    rule.Event = "ПРИ_ИЗМЕНЕНИИ";
    rule.Trigger = readTrigger(p);
    if (rule.Trigger.empty()) warnEmptyTrigger(p, line);
  } else if (auto it = eventsByWord().find(word); it != eventsByWord().end()) {
    rule.Event = it->second;
  } else {
    p.Warn(line, fmt::format("ПРИ {}: неизвестное событие, обработчик никогда не сработает", written));
  }

  if (p.CurToken().Type == tok::kIndent) p.NextToken();
  while (p.CurToken().Type != tok::kEOF && p.CurUpper() != "КОНЕЦ") {
    if (startsHandlerStatement(p.CurUpper())) {
      ParseGuardedCommand(p, rule.Actions, LogicScope{&object});
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "ПРИ " + written, "КОНЕЦ");
  if (p.CurUpper() == "КОНЕЦ") p.NextToken();
  object.Rules.push_back(std::move(rule));
}

}  // namespace vorn::dsl
