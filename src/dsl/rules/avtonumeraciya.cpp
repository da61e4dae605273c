// АВТОНУМЕРАЦИЯ 'template' [ПОЛЕ name]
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
    p.NextToken();
    advanced = true;
    if (p.ExpectPeek(tok::kIdent)) owner.NumberingField = p.CurToken().Literal;
  }
  if (owner.NumberingField.empty()) owner.NumberingField = "Номер";
  if (!advanced) p.NextToken();
}

}  // namespace vorn::dsl
