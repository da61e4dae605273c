// НАСТРОЙКИ { ПОЛЕ ... } КОНЕЦ: the system settings record.
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParseNastroyki(Parser& p) {
  ObjectMetadata settings;
  settings.Name = "SystemSettings";
  settings.Type = object_type::kSetting;
  p.NextToken();
  while (!AtBlockEnd(p)) {
    if (p.CurIs(tok::kPole))
      ParsePole(p, settings);
    else
      p.NextToken();
  }
  (void)p.registry().Register(settings);  // the first declaration of a name wins
}

}  // namespace vorn::dsl
