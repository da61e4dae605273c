#include "core/log.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {

std::string parseName(Parser& p) {
  std::string name = p.CurToken().Literal;
  p.NextToken();
  return name;
}

// Type words: ФАЙЛ or КАРТИНКА (by Literal, any case) -> "ФАЙЛ"; СТРОКА, ЧИСЛО, ДАТА,
// ДАТАВРЕМЯ, БУЛЕВО -> themselves; ВЫБОР [object] -> "ВЫБОР" with RefTo. Any other token
// means "СТРОКА" and stays current.
void parseDataType(Parser& p, FieldMetadata& field) {
  field.RefTo.clear();
  if (p.CurUpperIs("ФАЙЛ") || p.CurUpperIs("КАРТИНКА")) {
    field.Type = data_type::kFile;
    p.NextToken();
    return;
  }
  switch (p.CurToken().Type) {
    case tok::kStroka: field.Type = data_type::kString; break;
    case tok::kChislo: field.Type = data_type::kNumber; break;
    case tok::kData: field.Type = data_type::kDate; break;
    case tok::kDatavremya: field.Type = data_type::kDateTime; break;
    case tok::kBulevo: field.Type = data_type::kBool; break;
    case tok::kVybor:
      field.Type = data_type::kRef;
      if (p.PeekIs(tok::kIdent)) {
        p.NextToken();
        field.RefTo = p.CurToken().Literal;
      }
      break;
    default: field.Type = data_type::kString; return;
  }
  p.NextToken();
}

std::string FieldElementType(const FieldMetadata& field) {
  if (field.IsTextarea) return "TEXTAREA";
  if (field.Type == data_type::kDate || field.Type == data_type::kDateTime) return "DATE";
  if (field.Type == data_type::kFile) return "UI_FILE";
  if (field.Type == data_type::kRef) return "SELECT";
  if (field.Type == data_type::kBool) return "CHECKBOX";
  return "INPUT";
}

bool AtBlockEnd(const Parser& p) { return p.CurIs(tok::kKonec) || p.AtEnd(); }
bool AtWordEnd(const Parser& p) { return p.CurUpperIs("КОНЕЦ") || p.AtEnd(); }

void SkipIndent(Parser& p) {
  if (p.CurIs(tok::kIndent)) p.NextToken();
}

void LogParserOk(const std::string& message) { LogStamped("PARSER OK", message); }

}  // namespace vorn::dsl
