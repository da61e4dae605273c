#include "dsl/rules/layout_block.h"

namespace vorn::dsl {

UIElement TitledContainer(Parser& p, const char* type, const char* id_prefix) {
  UIElement container;
  container.Type = type;
  p.NextToken();
  if (p.CurIs(tok::kString)) {
    container.Label = p.CurToken().Literal;
    container.ID = id_prefix + container.Label;
    p.NextToken();
  }
  return container;
}

void ParseLayoutBlock(Parser& p, ObjectMetadata& object, const UIElement& container, unsigned members) {
  p.PushUIContainer(container);
  while (p.CurToken().Type != tok::kKonec && p.CurToken().Type != tok::kEOF) {
    const TokenType type = p.CurToken().Type;
    if (type == tok::kPole && (members & kMemberPole)) {
      ParsePole(p, object);
    } else if (type == tok::kTablichnayachast && (members & kMemberTablichnayaChast)) {
      ParseTablichnayaChast(p, object);
    } else if (type == tok::kKnopka && (members & kMemberKnopka)) {
      ParseKnopka(p, object);
    } else if (type == tok::kKolonki && (members & kMemberKolonki)) {
      ParseKolonki(p, object);
    } else if (type == tok::kGruppa && (members & kMemberGruppa)) {
      ParseGruppa(p, object);
    } else {
      p.NextToken();
    }
  }
  p.PopUIContainer();
  p.NextToken();
}

}  // namespace vorn::dsl
