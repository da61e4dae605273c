// СХЕМА_ДАННЫХ [name] { ПОЛЕ ... } КОНЕЦ: a data schema (a settings record of fields).
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParseShemaDannyh(Parser& p) {
  ObjectMetadata schema;
  schema.Type = object_type::kSetting;
  p.NextToken();
  if (p.CurIs(tok::kIdent)) schema.Name = parseName(p);
  while (!AtBlockEnd(p) && !p.CurUpperIs("КОНЕЦ")) {
    if (p.CurIs(tok::kPole))
      ParsePole(p, schema);
    else
      p.NextToken();
  }
  if (!p.AtEnd()) p.NextToken();  // КОНЕЦ
  (void)p.registry().Register(schema);
  LogParserOk("Успешно зарегистрирована схема данных: " + schema.Name);
}

}  // namespace vorn::dsl
