// ВКЛАДКА [text] { ПОЛЕ | ТАБЛИЧНАЯЧАСТЬ | КНОПКА | КОЛОНКИ | ГРУППА } КОНЕЦ
#include "dsl/rules/layout_block.h"

namespace vorn::dsl {

void ParseVkladka(Parser& p, ObjectMetadata& object) {
  const UIElement tab = TitledContainer(p, "TAB", "tab_");
  ParseLayoutBlock(p, object, tab,
                   kMemberPole | kMemberTablichnayaChast | kMemberKnopka | kMemberKolonki | kMemberGruppa);
}

}  // namespace vorn::dsl
