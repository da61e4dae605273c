// КОЛОНКИ name { ПОЛЕ | КНОПКА | ГРУППА } КОНЕЦ: a block of side-by-side columns.
#include "dsl/rules/layout_block.h"

namespace vorn::dsl {

void ParseKolonki(Parser& p, ObjectMetadata& object) {
  UIElement columns;
  columns.Type = "COLUMNS";
  p.NextToken();
  columns.ID = "cols_" + p.CurToken().Literal;
  p.NextToken();
  ParseLayoutBlock(p, object, columns, kMemberPole | kMemberKnopka | kMemberGruppa);
}

}  // namespace vorn::dsl
