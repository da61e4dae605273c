// ЛОГИКА { ПРИ ... КОНЕЦ } КОНЕЦ: the event handlers of a collection, document or form.
#include "dsl/rules/nested_rules.h"
#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {

void ParseLogika(Parser& p, ObjectMetadata& object) {
  const int line = p.CurToken().Line;
  p.NextToken();
  if (p.CurToken().Type == tok::kIndent) p.NextToken();
  while (p.CurToken().Type != tok::kEOF && p.CurUpper() != "КОНЕЦ") {
    if (p.CurUpper() == "ПРИ") {
      ParsePri(p, object);
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "ЛОГИКА", "КОНЕЦ");
  if (p.CurUpper() == "КОНЕЦ") p.NextToken();
}

}  // namespace vorn::dsl
