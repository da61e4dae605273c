// ПЛАН_СЧЕТОВ name { СЧЕТ code title [options] } (КОНЕЦ or the end of its indentation):
// a chart of accounts, one field per account.
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

bool atAccount(const Parser& p) {
  return p.CurIs(tok::kIdent) && (p.CurToken().Literal == "СЧЕТ" || p.CurToken().Literal == "СЧЁТ");
}

// СЧЕТ code title { ТИП word | СУБКОНТО object | other word }. Options stop at the next
// account, so every СЧЕТ line becomes an account.
void parseAccount(Parser& p, ObjectMetadata& chart) {
  p.NextToken();
  const int line = p.CurToken().Line;
  FieldMetadata account;
  account.Type = data_type::kString;
  account.Name = parseName(p);
  account.Default = Value(parseName(p));
  while ((p.CurIs(tok::kIdent) && !atAccount(p)) || p.CurIs(tok::kSubkonto)) {
    if (p.CurIs(tok::kSubkonto)) {
      p.NextToken();
      account.RefTo = parseName(p);
      account.IsSubconto = true;
    } else if (p.CurUpperIs("ТИП")) {
      p.NextToken();
      p.NextToken();
    } else {
      p.NextToken();
    }
  }
  if (AcceptFieldName(p, chart.Type, chart.Fields, account.Name, line)) chart.Fields.push_back(account);
}

}  // namespace

void ParsePlanSchetov(Parser& p) {
  const int line = p.CurToken().Line;
  if (!ExpectName(p)) return;
  ObjectMetadata chart;
  chart.Type = object_type::kChartOfAccounts;
  chart.Name = parseName(p);
  SkipIndent(p);
  // The closing КОНЕЦ or DEDENT is left for the top-level loop.
  while (!AtBlockEnd(p) && !p.CurIs(tok::kDedent)) {
    if (atAccount(p))
      parseAccount(p, chart);
    else
      p.SkipUnexpected();
  }
  RegisterDeclared(p, chart, line);
}

}  // namespace vorn::dsl
