// РОЛЬ name { ДОСТУП object rights | ОГРАНИЧЕНИЕ_ДОСТУПА object [ГДЕ] condition } КОНЕЦ_РОЛИ
#include <fmt/format.h>

#include "core/unicode.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

// ДОСТУП object right {[,] right}: the rights are the tokens on the line of the first token
// after the object name, stored as written; a later line for the same object replaces it.
void parseAccess(Parser& p, RoleMetadata& role) {
  p.NextToken();
  std::string object = parseName(p);
  std::vector<std::string> rights;
  const int line = p.CurToken().Line;
  while (!p.AtEnd() && p.CurToken().Line == line) {
    if (!p.CurIs(tok::kComma) && !p.CurToken().Literal.empty()) rights.push_back(TrimChars(p.CurToken().Literal, ','));
    p.NextToken();
  }
  role.Access[object] = std::move(rights);
}

}  // namespace

void ParseRol(Parser& p) {
  const int line = p.CurToken().Line;
  p.NextToken();
  RoleMetadata role;
  role.Name = TrimSpace(parseName(p));
  while (!p.CurIs(tok::kKonecRoli) && !p.AtEnd()) {
    if (p.CurIs(tok::kDostup)) {
      parseAccess(p, role);
    } else if (p.CurIs(tok::kOgranichenieDostupa)) {
      // Row filters are read from the configuration text when a request is checked; here
      // the keyword, the object and ГДЕ are stepped over and the condition is skipped.
      p.NextToken();
      p.NextToken();
      if (p.CurIs(tok::kGde)) p.NextToken();
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "РОЛЬ " + role.Name, "КОНЕЦ_РОЛИ");
  if (p.CurIs(tok::kKonecRoli)) p.NextToken();
  LogParserOk(fmt::format("Успешно зарегистрирована роль '{}' (Доступов: {})", role.Name, role.Access.size()));
  p.registry().AddRole(role);
}

}  // namespace vorn::dsl
