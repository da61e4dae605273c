// ПОДСИСТЕМА name { object } КОНЕЦ: a named group of objects.
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParsePodsistema(Parser& p) {
  const int line = p.CurToken().Line;
  if (!ExpectName(p)) return;
  ObjectMetadata subsystem;
  subsystem.Type = object_type::kSubsystem;
  subsystem.Name = parseName(p);
  ValueList objects;
  while (!AtBlockEnd(p)) {
    // Every identifier in the body is taken as an object name, in order, duplicates included;
    // every token, collected or not, is stepped over.
    if (p.CurIs(tok::kIdent)) objects.push_back(Value(p.CurToken().Literal));
    p.SkipUnexpected();
  }
  // The "objects" property exists only when at least one name was read.
  if (!objects.empty()) subsystem.Properties["objects"] = Value(std::move(objects));
  WarnIfUnclosed(p, line, "ПОДСИСТЕМА " + subsystem.Name, "КОНЕЦ");
  RegisterDeclared(p, subsystem, line);
}

}  // namespace vorn::dsl
