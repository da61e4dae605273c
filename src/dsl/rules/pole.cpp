// ПОЛЕ | ПОЛЯ | ТЕКСТОВОЕ_ПОЛЕ name type [ОБЯЗАТЕЛЬНОЕ] [ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ value]
#include <algorithm>

#include <fmt/format.h>

#include "dsl/rules/rules.h"
#include "metadata/tables.h"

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
    // Any other token after ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ leaves Default unset and is not consumed.
    if (p.CurIs(tok::kString) || p.CurIs(tok::kIdent) || p.CurIs(tok::kNumber)) {
      field.Default = Value(p.CurToken().Literal);
      p.NextToken();
    }
  }
}

bool AcceptFieldName(Parser& p, const std::string& table_kind, const std::vector<FieldMetadata>& declared,
                     const std::string& name, int line) {
  // Only these kinds are checked against system column names; an empty kind counts as stored.
  const bool stored = table_kind.empty() || table_kind == object_type::kCollection || table_kind == object_type::kDocument;
  if (stored && IsSystemColumn(table_kind, name)) {
    p.AddError(fmt::format("строка {}: имя «{}» занято системной колонкой таблицы, выберите другое имя", line, name));
    return false;
  }
  // Duplicate names are checked only for kinds that have a table of their own.
  const bool has_table = stored || table_kind == object_type::kRegister || table_kind == object_type::kAccJournal ||
                         table_kind == object_type::kChartOfAccounts;
  // Names compare by their SqlNameKey, so two spellings with the same key are duplicates.
  const auto same = [key = SqlNameKey(name)](const FieldMetadata& field) { return SqlNameKey(field.Name) == key; };
  if (!has_table || std::ranges::none_of(declared, same)) return true;
  // A duplicate is a warning, not an error: the first declaration is kept.
  p.Warn(line, fmt::format("имя «{}» уже объявлено в этой таблице выше; повторное объявление пропущено", name));
  return false;
}

void ParsePole(Parser& p, ObjectMetadata& owner) {
  FieldMetadata field;
  field.IsTextarea = p.CurUpperIs("ТЕКСТОВОЕ_ПОЛЕ");
  p.NextToken();
  // A refused name records an error and leaves that token for the enclosing loop.
  if (AtNameRefused(p)) {
    p.CurError(tok::kIdent);
    return;
  }
  const int line = p.CurToken().Line;
  parseFieldBody(p, field);
  // A rejected name adds neither the field nor its form element.
  if (!AcceptFieldName(p, owner.Type, owner.Fields, field.Name, line)) return;
  owner.Fields.push_back(field);

  UIElement element;
  element.ID = "field_" + field.Name;
  element.Type = FieldElementType(field);
  element.Label = field.Name;
  element.Required = field.Required;
  // Reference fields get an automatic lookup with folder selection turned off.
  if (field.Type == data_type::kRef) {
    element.AutoLookup = true;
    element.DisableFolderSelect = true;
  }
  p.AddUIElement(element);
}

}  // namespace vorn::dsl
