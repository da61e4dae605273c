// КОЛОНКИ name { ПОЛЕ | КНОПКА | ГРУППА } КОНЕЦ: a block of side-by-side columns.
#include "dsl/rules/layout_block.h"

namespace vorn::dsl {

LayoutContainer ReadColumnsHeader(Parser& p) {
  LayoutContainer columns{{}, kMemberPole | kMemberKnopka | kMemberGruppa};
  columns.element.Type = "COLUMNS";
  p.NextToken();
  columns.element.ID = "cols_" + p.CurToken().Literal;
  p.NextToken();
  return columns;
}

void ParseKolonki(Parser& p, ObjectMetadata& object) { ParseLayoutBlock(p, object, ReadColumnsHeader(p)); }

}  // namespace vorn::dsl
