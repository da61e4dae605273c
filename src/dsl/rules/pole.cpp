// ПОЛЕ | ПОЛЯ | ТЕКСТОВОЕ_ПОЛЕ name type [ОБЯЗАТЕЛЬНОЕ] [ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ value]
#include <fmt/format.h>

#include "dsl/rules/rules.h"

namespace vorn::dsl {

// The name (any kind of token), the type word, then the options in this order only: an
// ОБЯЗАТЕЛЬНОЕ after the default value is left to the enclosing block.
void parseFieldBody(Parser& p, FieldMetadata& field) {
  field.Name = parseName(p);
  parseDataType(p, field);
  if (p.CurIs(tok::kObyazatelnoe)) {
    field.Required = true;
    p.NextToken();
  }
  if (p.CurIs(tok::kZnacheniePoUmolchaniyu)) {
    p.NextToken();
    if (p.CurIs(tok::kString) || p.CurIs(tok::kIdent) || p.CurIs(tok::kNumber)) {
      field.Default = Value(p.CurToken().Literal);
      p.NextToken();
    }
  }
}

bool AcceptFieldName(Parser& p, const std::string& table_kind, const std::string& name, int line) {
  const bool stored = table_kind.empty() || table_kind == object_type::kCollection || table_kind == object_type::kDocument;
  if (!stored || !IsSystemColumn(table_kind, name)) return true;
  p.AddError(fmt::format("строка {}: имя «{}» занято системной колонкой таблицы, выберите другое имя", line, name));
  return false;
}

void ParsePole(Parser& p, ObjectMetadata& owner) {
  FieldMetadata field;
  field.IsTextarea = p.CurUpperIs("ТЕКСТОВОЕ_ПОЛЕ");
  p.NextToken();
  if (AtNameRefused(p)) {
    p.CurError(tok::kIdent);
    return;
  }
  const int line = p.CurToken().Line;
  parseFieldBody(p, field);
  if (!AcceptFieldName(p, owner.Type, field.Name, line)) return;
  owner.Fields.push_back(field);

  UIElement element;
  element.ID = "field_" + field.Name;
  element.Type = FieldElementType(field);
  element.Label = field.Name;
  element.Required = field.Required;
  if (field.Type == data_type::kRef) {
    element.AutoLookup = true;
    element.DisableFolderSelect = true;
  }
  p.AddUIElement(element);
}

}  // namespace vorn::dsl
