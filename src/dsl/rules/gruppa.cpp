// ГРУППА [text] { ПОЛЕ | ТАБЛИЧНАЯЧАСТЬ | КНОПКА | ГРУППА } КОНЕЦ
#include "dsl/rules/layout_block.h"

namespace vorn::dsl {

void ParseGruppa(Parser& p, ObjectMetadata& object) {
  const UIElement group = TitledContainer(p, "GROUP", "group_");
  ParseLayoutBlock(p, object, group, kMemberPole | kMemberTablichnayaChast | kMemberKnopka | kMemberGruppa);
}

}  // namespace vorn::dsl
