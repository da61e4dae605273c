// ВКЛАДКА [text] { ПОЛЕ | ТАБЛИЧНАЯЧАСТЬ | КНОПКА | КОЛОНКИ | ГРУППА } КОНЕЦ
#include "dsl/rules/layout_block.h"

namespace vorn::dsl {

LayoutContainer ReadTabHeader(Parser& p) {
  return {TitledContainer(p, "TAB", "tab_"),
          kMemberPole | kMemberTablichnayaChast | kMemberKnopka | kMemberKolonki | kMemberGruppa};
}

void ParseVkladka(Parser& p, ObjectMetadata& object) { ParseLayoutBlock(p, object, ReadTabHeader(p)); }

}  // namespace vorn::dsl
