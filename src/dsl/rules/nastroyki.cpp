// НАСТРОЙКИ { ПОЛЕ ... } КОНЕЦ: the system settings record.
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParseNastroyki(Parser& p) {
  ObjectMetadata settings;
  settings.Name = "SystemSettings";
  settings.Type = object_type::kSetting;
  const int line = p.CurToken().Line;
  p.NextToken();
  while (!AtBlockEnd(p)) {
    if (p.CurIs(tok::kPole))
      ParsePole(p, settings);
    else
      p.SkipUnexpected();
  }
  WarnIfUnclosed(p, line, "НАСТРОЙКИ", "КОНЕЦ");
  RegisterDeclared(p, settings, line);  // the first declaration of a name wins
}

}  // namespace vorn::dsl
