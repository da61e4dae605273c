// КОНСТАНТЫ { КОНСТАНТА name type [value] } КОНЕЦ: one record per constant.
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

void parseConstant(Parser& p) {
  const int line = p.CurToken().Line;
  if (!NameAfterKeyword(p)) return;
  ObjectMetadata constant;
  constant.Type = object_type::kConstant;
  constant.Name = parseName(p);
  FieldMetadata field;
  field.Name = "Value";
  parseDataType(p, field);
  std::string value;
  while (!p.CurIs(tok::kIdent) && !AtBlockEnd(p)) {
    if (p.CurIs(tok::kString) || p.CurIs(tok::kNumber)) {
      value = p.CurToken().Literal;
      p.NextToken();
      break;
    }
    p.NextToken();
  }
  constant.LogicScript = value;
  field.Default = Value(value);
  constant.Fields.push_back(field);
  RegisterDeclared(p, constant, line);
}

}  // namespace

void ParseKonstanty(Parser& p) {
  const int line = p.CurToken().Line;
  p.NextToken();
  while (!AtBlockEnd(p)) {
    // "КОНСТАНТА" is a fixed word, not a keyword, and only in upper case.
    if (p.CurToken().Literal == "КОНСТАНТА")
      parseConstant(p);
    else
      p.SkipUnexpected();
  }
  WarnIfUnclosed(p, line, "КОНСТАНТЫ", "КОНЕЦ");
}

}  // namespace vorn::dsl
