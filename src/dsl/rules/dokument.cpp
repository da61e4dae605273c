// ДОКУМЕНТ name { member } КОНЕЦ: a document with its fields, table parts, logic, posting
// rules, buttons and form layout. Members are recognised by upper-cased Literal.
#include <fmt/format.h>

#include "dsl/rule_table.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

// ШАБЛОН name: the document's print template.
void parsePrintTemplate(Parser& p, ObjectMetadata& document) {
  p.NextToken();
  if (p.CurIs(tok::kIdent)) document.Properties["print_template"] = Value(parseName(p));
}

// ВВОД_НА_ОСНОВАНИИ name {, name}: the objects that can be entered on the basis of this one.
void parseBasedOn(Parser& p, ObjectMetadata& document) {
  p.NextToken();
  ValueList targets;
  while (p.CurIs(tok::kIdent)) {
    targets.push_back(Value(parseName(p)));
    if (p.CurToken().Literal == ",") p.NextToken();
  }
  document.Properties["based_on_targets"] = Value(std::move(targets));
}

void parseMovement(Parser& p, ObjectMetadata& document) {
  CallMember(p, "ДВИЖЕНИЕ", document);
  if (document.Movements.empty()) return;
  const MovementMetadata& last = document.Movements.back();
  LogParserOk(fmt::format("Добавлено движение для документа {}: Журнал={}, Тип={}, ТЧ={}", document.Name,
                          last.JournalName, last.Type, last.TablePart));
}

}  // namespace

void ParseDokument(Parser& p) {
  ObjectMetadata document;
  document.Type = object_type::kDocument;
  const int line = p.CurToken().Line;
  if (!NameAfterKeyword(p)) return;
  document.Name = parseName(p);
  p.SetLayoutTarget(&document.Layout);
  SkipIndent(p);

  while (!AtWordEnd(p)) {
    const std::string& word = p.CurUpper();
    if (word == "ПОЛЕ" || word == "ПОЛЯ" || word == "ТЕКСТОВОЕ_ПОЛЕ") {
      ParsePole(p, document);
    } else if (word == "ТАБЛИЧНАЯЧАСТЬ") {
      ParseTablichnayaChast(p, document);
    } else if (word == "АВТОНУМЕРАЦИЯ") {
      ParseAutonumer(p, document);
    } else if (word == "ШАБЛОН") {
      parsePrintTemplate(p, document);
    } else if (word == "ВВОД_НА_ОСНОВАНИИ") {
      parseBasedOn(p, document);
    } else if (word == "ДВИЖЕНИЕ") {
      parseMovement(p, document);
    } else if (word == "ЛОГИКА" || word == "КНОПКА" || word == "ГРУППА" || word == "ВКЛАДКА" || word == "КОЛОНКИ") {
      CallMember(p, std::string(word), document);
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "ДОКУМЕНТ " + document.Name, "КОНЕЦ");
  if (!p.AtEnd()) p.NextToken();  // КОНЕЦ
  p.ClearLayoutTarget();

  RegisterDeclared(p, document, line);  // a duplicate is dropped, the line still printed
  LogParserOk("Успешно зарегистрирован документ: " + document.Name);
}

}  // namespace vorn::dsl
