// РАСПИСАНИЕ name { КРОН text | ВЫЗВАТЬ ... } (КОНЕЦ | КОНЕЦ_РАСПИСАНИЯ): a "SCHEDULER" object
// whose one rule (event "ON_CRON") holds the calls in order.
#include "dsl/rules/rules.h"
#include "dsl/rules/statements.h"

namespace vorn::dsl {
namespace {

// Ends the block on a КОНЕЦ token or on the word КОНЕЦ_РАСПИСАНИЯ, compared upper-cased.
bool endsSchedule(const Parser& p) { return p.CurToken().Type == tok::kKonec || p.CurUpper() == "КОНЕЦ_РАСПИСАНИЯ"; }

}  // namespace

void ParseRaspisanie(Parser& p) {
  const int line = p.CurToken().Line;
  if (!ExpectName(p)) return;
  ObjectMetadata schedule;
  schedule.Type = object_type::kScheduler;
  schedule.Name = p.CurToken().Literal;
  LogicRule rule;
  rule.Event = "ON_CRON";
  // Steps past the name, so КРОН and ВЫЗВАТЬ lines can then follow in any order.
  p.NextToken();
  while (p.CurToken().Type != tok::kEOF && !endsSchedule(p)) {
    if (p.CurToken().Type == tok::kVyzvat) {
      ParseVyzvat(p, rule.Actions);
    } else if (p.CurToken().Type == tok::kKron) {
      p.NextToken();
      // A КРОН without a string leaves CronExpression as it was, and a later КРОН string
      // overwrites an earlier one.
      if (p.CurToken().Type == tok::kString) {
        schedule.CronExpression = p.CurToken().Literal;
        p.NextToken();
      }
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "РАСПИСАНИЕ " + schedule.Name, "КОНЕЦ");
  // At the end of input there is no closing word, so nothing is consumed.
  if (endsSchedule(p)) p.NextToken();
  // The rule is added even when no ВЫЗВАТЬ was read, so the scheduler holds exactly one ON_CRON
  // rule.
  schedule.Rules.push_back(std::move(rule));
  RegisterDeclared(p, schedule, line);
  LogParserOk("Успешно зарегистрировано расписание: " + schedule.Name);
}

}  // namespace vorn::dsl
