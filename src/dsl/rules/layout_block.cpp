/*
 * Reads the nested layout containers of a form (ГРУППА, ВКЛАДКА, КОЛОНКИ) and their members into
 * the parser's current layout. TitledContainer consumes a container keyword and its optional
 * quoted title. ParseLayoutBlock keeps its own stack of open containers instead of recursing: each
 * entered container is also pushed onto the parser's UI container stack and popped at its КОНЕЦ.
 * Which member rules may run is decided by the bit mask of the innermost open container.
 * Containers beyond kMaxLayoutNesting stay on the local stack but not on the parser's, so the
 * parser's pushes and pops still balance.
 */
#include "dsl/rules/layout_block.h"

#include <fmt/format.h>

namespace vorn::dsl {

UIElement TitledContainer(Parser& p, const char* type, const char* id_prefix) {
  UIElement container;
  container.Type = type;
  p.NextToken();
  // The title is optional: without a string after the keyword, Label and ID both stay empty and no
  // further token is consumed.
  if (p.CurIs(tok::kString)) {
    container.Label = p.CurToken().Literal;
    // The ID is the prefix followed by the title, so a prefix "p_" with the title "Итоги" gives
    // "p_Итоги".
    container.ID = id_prefix + container.Label;
    p.NextToken();
  }
  return container;
}

void ParseLayoutBlock(Parser& p, ObjectMetadata& object, LayoutContainer container) {
  struct Open {
    unsigned members;  // what the container accepts
    int line;          // where it was opened
    const char* word;  // its keyword
  };
  std::vector<Open> open;  // innermost last
  const auto enter = [&](const LayoutContainer& c, int line) {
    // The error fires only on the entry that finds exactly the limit already open: with 32 open
    // the 33rd container reports it, and a 34th, finding 33, stays silent.
    if (open.size() == kMaxLayoutNesting)
      p.AddError(fmt::format("строка {}: слишком глубокая вложенность элементов формы (больше {} уровней)", line,
                             kMaxLayoutNesting));
    // Only containers within the limit are placed, so members of deeper ones land in the deepest
    // placed container.
    if (open.size() < kMaxLayoutNesting) p.PushUIContainer(c.element);
    const char* word = c.element.Type == "TAB" ? "ВКЛАДКА" : c.element.Type == "COLUMNS" ? "КОЛОНКИ" : "ГРУППА";
    open.push_back({c.members, line, word});
  };
  enter(container, p.CurToken().Line);
  while (!open.empty()) {
    const TokenType type = p.CurToken().Type;
    const unsigned members = open.back().members;
    const int line = p.CurToken().Line;
    // At the end of input the innermost open container is reported unclosed, then closed like a
    // КОНЕЦ, so the loop still terminates.
    if (type == tok::kEOF) WarnIfUnclosed(p, open.back().line, open.back().word, "КОНЕЦ");
    if (type == tok::kKonec || type == tok::kEOF) {
      // The top entry was pushed onto the parser only if it sits within the first
      // kMaxLayoutNesting entries, which is exactly when the local stack holds no more than that
      // many.
      if (open.size() <= kMaxLayoutNesting) p.PopUIContainer();
      open.pop_back();
      p.NextToken();
    } else if (type == tok::kPole && (members & kMemberPole)) {
      ParsePole(p, object);
    } else if (type == tok::kTablichnayachast && (members & kMemberTablichnayaChast)) {
      ParseTablichnayaChast(p, object);
    } else if (type == tok::kKnopka && (members & kMemberKnopka)) {
      ParseKnopka(p, object);
    } else if (type == tok::kKolonki && (members & kMemberKolonki)) {
      enter(ReadColumnsHeader(p), line);
    } else if (type == tok::kGruppa && (members & kMemberGruppa)) {
      enter(ReadGroupHeader(p), line);
    } else {
      p.SkipUnexpected();
    }
  }
}

}  // namespace vorn::dsl
