// КОЛЛЕКЦИЯ name { ЛОГИКА | ПОЛЕ | КНОПКА | АВТОНУМЕРАЦИЯ } КОНЕЦ: a reference collection.
#include "dsl/rule_table.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParseKolleksiya(Parser& p) {
  const int line = p.CurToken().Line;
  if (!NameAfterKeyword(p)) return;
  ObjectMetadata collection;
  collection.Type = object_type::kCollection;
  collection.Name = parseName(p);
  // Table parts, groups and tabs are not part of a collection: skipped.
  while (!AtBlockEnd(p)) {
    switch (p.CurToken().Type) {
      case tok::kLogika: CallMember(p, "ЛОГИКА", collection); break;
      case tok::kKnopka: CallMember(p, "КНОПКА", collection); break;
      case tok::kPole: ParsePole(p, collection); break;
      case tok::kAvtonumeraciya: ParseAutonumer(p, collection); break;
      default: p.SkipUnexpected(); break;
    }
  }
  WarnIfUnclosed(p, line, "КОЛЛЕКЦИЯ " + collection.Name, "КОНЕЦ");
  RegisterDeclared(p, collection, line);  // the first declaration of a name wins
}

}  // namespace vorn::dsl
