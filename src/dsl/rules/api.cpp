// API name { API_ЭНДПОИНТ ... } КОНЕЦ: an "API" object grouping configured endpoints.
#include "dsl/rules/nested_rules.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParseApi(Parser& p) {
  const int line = p.CurToken().Line;
  // On failure ExpectName has already stepped onto the wrong token, so the keyword counts as
  // consumed.
  if (!ExpectName(p)) return;
  ObjectMetadata api;
  api.Type = object_type::kApi;
  api.Name = p.CurToken().Literal;
  p.NextToken();
  // КОНЕЦ stops the loop but stays current; it is not consumed here.
  while (p.CurToken().Type != tok::kKonec && p.CurToken().Type != tok::kEOF) {
    if (p.CurToken().Type == tok::kApiEndpoint) {
      ParseApiEndpoint(p, api);
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "API " + api.Name, "КОНЕЦ");
  // A name already registered is warned about and the declaration dropped.
  RegisterDeclared(p, api, line);
}

}  // namespace vorn::dsl
