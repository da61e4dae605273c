#include <fmt/format.h>

#include "engine/expression.h"
#include "engine/operators/operators.h"
#include "engine/statements.h"
#include "metadata/metadata_json.h"

namespace vorn {

// ЕСЛИ: Formula is the condition, Literal the true branch and Target the false branch (both
// statement lists as JSON). An ИНАЧЕЕСЛИ chain comes flat in Actions: each entry's Formula
// is tried in order when the conditions before it were false, its Literal runs for the first
// that holds, and Target only when none does.
Status HandleIf(Context& context, const LogicAction& action) {
  context.Log("Выполнение оператора ЕСЛИ: " + action.Formula);
  auto condition = evaluateMathExpression(context, action.Formula);
  if (!condition) return Fail(Wrap(fmt::format("ошибка вычисления условия ЕСЛИ '{}'", action.Formula), condition.error()));
  const std::string* branch = isTrue(*condition) ? &action.Literal : nullptr;
  if (branch == nullptr && action.Actions) {
    for (const LogicAction& next : *action.Actions) {
      context.Log("Выполнение оператора ИНАЧЕЕСЛИ: " + next.Formula);
      auto holds = evaluateMathExpression(context, next.Formula);
      if (!holds)
        return Fail(Wrap(fmt::format("ошибка вычисления условия ИНАЧЕЕСЛИ '{}'", next.Formula), holds.error()));
      if (isTrue(*holds)) {
        branch = &next.Literal;
        break;
      }
    }
  }
  if (branch == nullptr) branch = &action.Target;
  if (branch->empty() || *branch == "null" || *branch == "[]") return Ok();
  auto actions = ActionsFromJson(*branch);
  if (!actions) return Fail(Wrap("ошибка чтения вложенных команд ЕСЛИ", actions.error()));

  RunnerRules rules;
  rules.unsupported = RunnerRules::Unsupported::Log;
  rules.loop_controls = true;
  auto ran = RunStatements(context, *actions, rules);
  if (!ran) return std::unexpected(ran.error());
  return Ok();
}

}  // namespace vorn
