// ФОРМА name { ЛОГИКА | КНОПКА | ВКЛАДКА | ГРУППА | element line } КОНЕЦ: a "SETTING" object.
// A form is not a document: its containers produce no layout, only the records they fill.
#include "dsl/rules/nested_rules.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

bool isElementLine(TokenType type) {
  switch (type) {
    case tok::kPoleVvoda:
    case tok::kChekboks:
    case tok::kPereklyuchatel:
    case tok::kDataVremyaElement:
    case tok::kTekstovayaOblast:
    case tok::kVyborIzSpiska: return true;
    default: return false;
  }
}

}  // namespace

void ParseForma(Parser& p) {
  const int line = p.CurToken().Line;
  if (!ExpectName(p)) return;
  ObjectMetadata form;
  form.Type = object_type::kSetting;
  form.Name = p.CurToken().Literal;
  p.NextToken();
  while (p.CurToken().Type != tok::kKonec && p.CurToken().Type != tok::kEOF) {
    const TokenType type = p.CurToken().Type;
    if (type == tok::kLogika) {
      ParseLogika(p, form);
    } else if (type == tok::kKnopka) {
      ParseKnopka(p, form);
    } else if (type == tok::kVkladka) {
      ParseVkladka(p, form);
    } else if (type == tok::kGruppa) {
      ParseGruppa(p, form);
    } else if (isElementLine(type)) {
      ParseUIElement(p, form);
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "ФОРМА " + form.Name, "КОНЕЦ");
  RegisterDeclared(p, form, line);
}

}  // namespace vorn::dsl
