// ПОДСИСТЕМА name { object } КОНЕЦ: a named group of objects.
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParsePodsistema(Parser& p) {
  if (!ExpectName(p)) return;
  ObjectMetadata subsystem;
  subsystem.Type = object_type::kSubsystem;
  subsystem.Name = parseName(p);
  ValueList objects;
  while (!AtBlockEnd(p)) {
    if (p.CurIs(tok::kIdent)) objects.push_back(Value(p.CurToken().Literal));
    p.NextToken();
  }
  if (!objects.empty()) subsystem.Properties["objects"] = Value(std::move(objects));
  (void)p.registry().Register(subsystem);
}

}  // namespace vorn::dsl
