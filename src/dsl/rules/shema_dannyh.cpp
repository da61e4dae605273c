// СХЕМА_ДАННЫХ [name] { ПОЛЕ ... } КОНЕЦ: a data schema (a settings record of fields).
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParseShemaDannyh(Parser& p) {
  ObjectMetadata schema;
  schema.Type = object_type::kSetting;
  const int line = p.CurToken().Line;
  p.NextToken();
  if (p.CurIs(tok::kIdent)) schema.Name = parseName(p);
  while (!AtBlockEnd(p) && !p.CurUpperIs("КОНЕЦ")) {
    if (p.CurIs(tok::kPole))
      ParsePole(p, schema);
    else
      p.SkipUnexpected();
  }
  WarnIfUnclosed(p, line, "СХЕМА_ДАННЫХ", "КОНЕЦ");
  if (!p.AtEnd()) p.NextToken();  // КОНЕЦ
  RegisterDeclared(p, schema, line);
  LogParserOk("Успешно зарегистрирована схема данных: " + schema.Name);
}

}  // namespace vorn::dsl
