#include <fmt/format.h>

#include "engine/operators/operators.h"
#include "engine/statements.h"
#include "metadata/metadata_json.h"

namespace vorn {

// ПОПЫТКА: Literal is the protected list, Formula the exception list (both JSON), Target the
// variable that receives the trapped error's message. Only errors returned by statements
// are trapped; errors collected in the context stay collected.
Status HandleTry(Context& context, const LogicAction& action) {
  std::vector<LogicAction> protected_list = ActionsFromJson(action.Literal).value_or(std::vector<LogicAction>{});
  std::vector<LogicAction> exception_list = ActionsFromJson(action.Formula).value_or(std::vector<LogicAction>{});

  RunnerRules rules;
  rules.unsupported = RunnerRules::Unsupported::Skip;
  rules.loop_controls = true;
  auto ran = RunStatements(context, protected_list, rules);
  if (ran) return Ok();

  context.Log("ПОПЫТКА: перехвачена ошибка -> " + ran.error().message);
  if (!action.Target.empty()) context.SetVar(action.Target, Value(ran.error().message));
  auto handled = RunStatements(context, exception_list, rules);
  if (!handled) return std::unexpected(handled.error());
  return Ok();
}

}  // namespace vorn
