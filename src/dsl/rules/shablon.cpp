// ШАБЛОН [name] body КОНЕЦ: a print template. The body is read by the print page from the
// configuration text; here it is only stepped over, up to the first КОНЕЦ that stands first
// on its line (so {{КОНЕЦ}} inside the body does not end it).
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParseShablon(Parser& p) {
  const int line = p.CurToken().Line;
  int last_line = line;
  p.NextToken();
  if (p.CurToken().Type == tok::kIdent) {
    last_line = p.CurToken().Line;
    p.NextToken();
  }
  for (; p.CurToken().Type != tok::kEOF; p.NextToken()) {
    const Token t = p.CurToken();
    if (p.CurUpper() == "КОНЕЦ" && t.Line != last_line) {
      p.NextToken();
      return;
    }
    if (t.Type != tok::kIndent && t.Type != tok::kDedent) last_line = t.Line;
  }
  WarnIfUnclosed(p, line, "ШАБЛОН", "КОНЕЦ в начале строки");
}

}  // namespace vorn::dsl
