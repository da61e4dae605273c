// МЕНЮ [name] { ГРУППА 'title' { КНОПКА 'label' ОТКРЫТЬ object } КОНЕЦ } КОНЕЦ: the main
// menu, replacing any earlier one.
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

struct MenuBuilder {
  std::vector<MenuSection> sections;
  bool sectionOpen = false;

  void open(std::string title) {
    sections.push_back(MenuSection{std::move(title), {}});
    sectionOpen = true;
  }
};

// ГРУППА 'title': opens a section.
void parseSection(Parser& p, MenuBuilder& menu) {
  if (p.ExpectPeek(tok::kString)) menu.open(p.CurToken().Literal);
  p.NextToken();
}

// КНОПКА 'label' ОТКРЫТЬ object: an item of the open section ("Разное" when none is open).
// A missing part records a syntax error; the item is added with that part empty.
void parseItem(Parser& p, MenuBuilder& menu) {
  if (!menu.sectionOpen) menu.open("Разное");
  MenuItem item;
  if (p.ExpectPeek(tok::kString)) item.Label = p.CurToken().Literal;
  if (p.ExpectPeek(tok::kOtkryt) && p.ExpectPeek(tok::kIdent)) item.URL = "/list/" + p.CurToken().Literal;
  menu.sections.back().Items.push_back(std::move(item));
  p.NextToken();
}

}  // namespace

void ParseMenu(Parser& p) {
  p.NextToken();
  MenuBuilder menu;
  while (!p.AtEnd()) {
    switch (p.CurToken().Type) {
      case tok::kKonec:
        // A section's КОНЕЦ closes it; a КОНЕЦ followed (across indentation) by another
        // КОНЕЦ or the end closes the menu, and that second one is left to the caller.
        p.NextToken();
        while (p.CurIs(tok::kIndent) || p.CurIs(tok::kDedent)) p.NextToken();
        if (AtBlockEnd(p)) {
          p.registry().SetMenu(std::move(menu.sections));
          return;
        }
        menu.sectionOpen = false;
        break;
      case tok::kGruppa: parseSection(p, menu); break;
      case tok::kKnopka: parseItem(p, menu); break;
      default: p.NextToken(); break;
    }
  }
  p.registry().SetMenu(std::move(menu.sections));
}

}  // namespace vorn::dsl
