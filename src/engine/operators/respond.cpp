#include "engine/operators/operators.h"

namespace vorn {

// ОТВЕТИТЬ: the status (Target) and body (Literal) of an endpoint's answer, unevaluated.
Status HandleOtvetit(Context& context, const LogicAction& action) {
  context.Log("Сформирован API ответ (Код: " + action.Target + ")");
  context.SetVar(var::kApiStatus, Value(action.Target));
  context.SetVar(var::kApiResponse, Value(action.Literal));
  return Ok();
}

}  // namespace vorn
