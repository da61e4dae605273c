// ВЫЗВАТЬ name [( arguments )]: «ВЫЗВАТЬ Отчеты.Пересчитать(Период, 'полный')» calls
// «Отчеты.Пересчитать» with «Период,полный». The name stands on the line of ВЫЗВАТЬ and ends
// with it: the words of the next line are never glued to it.
#include <fmt/format.h>

#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

bool isNamePart(const Token& t) { return t.Type == tok::kIdent || t.Type == tok::kProcedura || t.Literal == "."; }

}  // namespace

void ParseVyzvat(Parser& p, std::vector<LogicAction>& out) {
  LogicAction action;
  action.Type = "ВЫЗВАТЬ";
  const int line = p.CurToken().Line;
  p.NextToken();
  StatementText name(TextMode::kBare);
  for (; isNamePart(p.CurToken()) && p.CurToken().Line == line; p.NextToken()) name.Add(p.CurToken());
  action.Target = name.Text();
  if (action.Target.empty()) {
    const Token& next = p.CurToken();
    p.Warn(line, next.Line == line && next.Type != tok::kEOF
                     ? fmt::format("после ВЫЗВАТЬ нет имени процедуры («{}» — не имя); вызов ничего не найдёт",
                                   next.Literal)
                     : std::string("после ВЫЗВАТЬ нет имени процедуры; вызов ничего не найдёт"));
  }
  if (p.CurToken().Literal == "(" && p.CurToken().Line == line) {
    p.NextToken();
    StatementText arguments(TextMode::kBare);
    for (Token t = p.CurToken(); t.Type != tok::kEOF && t.Literal != ")" && t.Literal != "КОНЕЦ"; t = p.CurToken()) {
      arguments.Add(t);
      p.NextToken();
    }
    action.Literal = arguments.Text();
    if (p.CurToken().Literal == ")")
      p.NextToken();
    else
      p.Warn(line, fmt::format("у вызова {} нет закрывающей скобки: аргументами прочитан текст {}", action.Target,
                               p.AtEnd() ? std::string("до конца файла")
                                         : fmt::format("до строки {}", p.CurToken().Line)));
  }
  out.push_back(std::move(action));
}

}  // namespace vorn::dsl
