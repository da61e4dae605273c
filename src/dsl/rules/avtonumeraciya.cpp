// АВТОНУМЕРАЦИЯ 'template' [ПОЛЕ name]
#include <fmt/format.h>

#include "dsl/rules/rules.h"

namespace vorn::dsl {

// The last token read stays current (the enclosing block skips it); only when neither a
// template nor ПОЛЕ follows is the keyword itself consumed, so that the block goes on with
// the next member.
void ParseAutonumer(Parser& p, ObjectMetadata& owner) {
  bool advanced = false;
  if (p.ExpectPeek(tok::kString)) {
    owner.NumberingTemplate = p.CurToken().Literal;
    advanced = true;
  }
  if (p.PeekIs(tok::kPole)) {
    const int line = p.CurToken().Line;
    const bool next_line = p.PeekToken().Line != line;
    p.NextToken();
    advanced = true;
    if (p.ExpectPeek(tok::kIdent)) {
      owner.NumberingField = p.CurToken().Literal;
      // Read as specified, but the author most likely declared a field there.
      if (next_line)
        p.Warn(line, fmt::format("АВТОНУМЕРАЦИЯ без ПОЛЕ в своей строке взяла ПОЛЕ {} со строки {} как поле номера; "
                                 "само поле {} не объявлено",
                                 owner.NumberingField, p.CurToken().Line, owner.NumberingField));
    }
  }
  if (owner.NumberingField.empty()) owner.NumberingField = "Номер";
  if (!advanced) p.NextToken();
}

}  // namespace vorn::dsl
