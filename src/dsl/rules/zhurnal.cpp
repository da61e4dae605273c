// ЖУРНАЛ name [ПО_ПЛАНУ chart] { СУБКОНТО | ИЗМЕРЕНИЕ | РЕСУРС | КОНТРОЛЬ_ОСТАТКОВ } КОНЕЦ:
// an accumulation register, or an accounting journal when it names a chart of accounts.
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

// СУБКОНТО name: a string dimension that holds an analytic of an account.
void parseSubconto(Parser& p, ObjectMetadata& journal) {
  p.NextToken();
  const int line = p.CurToken().Line;
  FieldMetadata field;
  field.Name = parseName(p);
  field.Type = data_type::kString;
  field.IsDimension = true;
  field.IsSubconto = true;
  if (AcceptFieldName(p, journal.Type, journal.Fields, field.Name, line)) journal.Fields.push_back(field);
}

// ИЗМЕРЕНИЕ name type | РЕСУРС name type (a resource keeps no reference target).
void parseMeasure(Parser& p, ObjectMetadata& journal, bool resource) {
  p.NextToken();
  const int line = p.CurToken().Line;
  FieldMetadata field;
  field.Name = parseName(p);
  parseDataType(p, field);
  if (resource) {
    field.IsResource = true;
    field.RefTo.clear();
  } else {
    field.IsDimension = true;
  }
  if (AcceptFieldName(p, journal.Type, journal.Fields, field.Name, line)) journal.Fields.push_back(field);
}

// КОНТРОЛЬ_ОСТАТКОВ [ДА | НЕТ]
void parseBalanceControl(Parser& p, ObjectMetadata& journal) {
  p.NextToken();
  journal.ForbiddenNegative = true;
  if (!p.CurIs(tok::kIdent)) return;
  if (p.CurUpperIs("ДА")) {
    p.NextToken();
  } else if (p.CurUpperIs("НЕТ")) {
    journal.ForbiddenNegative = false;
    p.NextToken();
  }
}

}  // namespace

void ParseZhurnal(Parser& p) {
  ObjectMetadata journal;
  journal.Type = object_type::kRegister;
  const int line = p.CurToken().Line;
  if (!NameAfterKeyword(p)) return;
  journal.Name = parseName(p);
  // Written exactly so (case matters): the journal posts to a chart of accounts.
  if (p.CurIs(tok::kIdent) && (p.CurToken().Literal == "ПО_ПЛАНУ" || p.CurToken().Literal == "ПЛАН")) {
    journal.Type = object_type::kAccJournal;
    p.NextToken();
    p.NextToken();
  }
  while (!AtBlockEnd(p)) {
    switch (p.CurToken().Type) {
      case tok::kSubkonto: parseSubconto(p, journal); break;
      case tok::kIzmerenie: parseMeasure(p, journal, false); break;
      case tok::kResurs: parseMeasure(p, journal, true); break;
      case tok::kKontrolOstatkov: parseBalanceControl(p, journal); break;
      default: p.SkipUnexpected(); break;
    }
  }
  WarnIfUnclosed(p, line, "ЖУРНАЛ " + journal.Name, "КОНЕЦ");
  RegisterDeclared(p, journal, line);
}

}  // namespace vorn::dsl
