// ТАБЛИЧНАЯЧАСТЬ name { КОЛОНКА | ТЕКСТОВАЯ_КОЛОНКА | ПОЛЕ ... } КОНЕЦ
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParseTablichnayaChast(Parser& p, ObjectMetadata& owner) {
  p.NextToken();
  // Without a name, an IDENT error is recorded and no table part is added; the refused token stays
  // current.
  if (AtNameRefused(p)) {
    p.CurError(tok::kIdent);
    return;
  }
  const int line = p.CurToken().Line;
  TablePartMetadata part;
  part.Name = parseName(p);
  while (!AtBlockEnd(p)) {
    if (p.CurIs(tok::kKolonka)) {
      FieldMetadata column;
      column.IsTextarea = p.CurUpperIs("ТЕКСТОВАЯ_КОЛОНКА");
      p.NextToken();
      // The refused token stays current, and the loop stops on it at end of input or skips it as
      // unexpected.
      if (AtNameRefused(p)) continue;  // the loop skips it
      const int column_line = p.CurToken().Line;
      parseFieldBody(p, column);
      // An empty type selects the table-part system columns; a refused or repeated name drops the
      // column.
      if (AcceptFieldName(p, "", part.Columns, column.Name, column_line)) part.Columns.push_back(column);
    } else if (p.CurIs(tok::kPole)) {
      ParsePole(p, owner);  // a header field of the owner, not a column
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "ТАБЛИЧНАЯЧАСТЬ " + part.Name, "КОНЕЦ");
  owner.TableParts.push_back(part);

  UIElement element;
  // A part named Товары yields the element "table_Товары", with one column for each accepted
  // column.
  element.ID = "table_" + part.Name;
  element.Type = "TABLE";
  element.Label = part.Name;
  for (const auto& column : part.Columns)
    element.Columns.push_back(UIColumn{column.Name, column.Name, FieldElementType(column), column.RefTo, column.FilterCategory});
  p.AddUIElement(element);
  p.NextToken();  // КОНЕЦ
}

}  // namespace vorn::dsl
