// ГРУППА [text] { ПОЛЕ | ТАБЛИЧНАЯЧАСТЬ | КНОПКА | ГРУППА } КОНЕЦ
#include "dsl/rules/layout_block.h"

namespace vorn::dsl {

LayoutContainer ReadGroupHeader(Parser& p) {
  return {TitledContainer(p, "GROUP", "group_"), kMemberPole | kMemberTablichnayaChast | kMemberKnopka | kMemberGruppa};
}

void ParseGruppa(Parser& p, ObjectMetadata& object) { ParseLayoutBlock(p, object, ReadGroupHeader(p)); }

}  // namespace vorn::dsl
