#pragma once
// The layout containers of a form (ГРУППА, ВКЛАДКА, КОЛОНКИ): each opens a container on the
// parser's layout stack, reads its members until КОНЕЦ (consumed) and closes it.
#include "dsl/rules/rules.h"

namespace vorn::dsl {

enum LayoutMember : unsigned {
  kMemberPole = 1,
  kMemberTablichnayaChast = 2,
  kMemberKnopka = 4,
  kMemberKolonki = 8,
  kMemberGruppa = 16,
};

// Advances past the keyword of a ГРУППА or ВКЛАДКА and reads its optional title: the
// container element of `type` with ID `id_prefix` + title (empty ID without a title).
UIElement TitledContainer(Parser& p, const char* type, const char* id_prefix);

// Pushes `container`, reads the members allowed by `members` (other tokens are skipped)
// until КОНЕЦ or the end, pops, and advances past КОНЕЦ.
void ParseLayoutBlock(Parser& p, ObjectMetadata& object, const UIElement& container, unsigned members);

}  // namespace vorn::dsl
