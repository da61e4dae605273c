// An element line of a form: keyword name { option [value] }, all on one line, stored as a
// map in the form's Properties "elements".
#include "dsl/rules/nested_rules.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

bool onLine(const Token& t, int line) { return t.Type != tok::kEOF && t.Line == line; }

}  // namespace

void ParseUIElement(Parser& p, ObjectMetadata& form) {
  const std::string keyword = p.CurToken().Literal;
  if (!ExpectName(p)) return;
  Record element;
  element["type"] = keyword;
  element["name"] = p.CurToken().Literal;
  if (keyword == "ПОЛЕ_ВВОДА" || keyword == "ВЫБОР_ИЗ_СПИСКА") element["autoLookup"] = true;

  // Tokens after the name are taken in pairs, key then value, whatever their kind; a key
  // that ends the line has the value true.
  const int line = p.CurToken().Line;
  while (onLine(p.PeekToken(), line)) {
    p.NextToken();
    const std::string key = p.CurToken().Literal;
    if (onLine(p.PeekToken(), line)) {
      p.NextToken();
      element[key] = p.CurToken().Literal;
    } else {
      element[key] = true;
    }
  }

  Value& elements = form.Properties["elements"];
  if (!elements.IsList()) {
    ValueList list;
    list.of_records = true;
    elements = Value(std::move(list));
  }
  elements.AsList().push_back(Value(std::move(element)));
  p.NextToken();
}

}  // namespace vorn::dsl
