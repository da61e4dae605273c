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

// A container being opened: its layout element and the members it accepts.
struct LayoutContainer {
  UIElement element;
  unsigned members = 0;
};

// Advances past the keyword of a ГРУППА or ВКЛАДКА and reads its optional title: the element
// of `type` with ID `id_prefix` + title (an empty ID without a title).
UIElement TitledContainer(Parser& p, const char* type, const char* id_prefix);

// Container headers, each read from its keyword up to its first member.
LayoutContainer ReadGroupHeader(Parser& p);    // ГРУППА [text]
LayoutContainer ReadTabHeader(Parser& p);      // ВКЛАДКА [text]
LayoutContainer ReadColumnsHeader(Parser& p);  // КОЛОНКИ name

// Containers nested deeper than this are read but not placed in the layout (their members
// go to the deepest placed one), with one syntax error.
inline constexpr size_t kMaxLayoutNesting = 32;

// Opens `container`, reads its members (nested containers included, without recursion)
// until its КОНЕЦ or the end, closes it and advances past КОНЕЦ. Tokens that are no member
// of the innermost open container are skipped.
void ParseLayoutBlock(Parser& p, ObjectMetadata& object, LayoutContainer container);

}  // namespace vorn::dsl
