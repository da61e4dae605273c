#include "core/log.h"
#include "core/log_value.h"
#include "engine/expression.h"
#include "engine/operators/operators.h"

namespace vorn {

// ОШИБКА: fails with the message the expression in Literal gives (or Literal itself when
// that is empty or null).
Status HandleError(Context& context, const LogicAction& action) {
  Value value = evaluateMathExpression(context, action.Literal).value_or(Value());
  std::string message = ToText(value);
  if (message == "<nil>" || message.empty()) message = action.Literal;
  LogStamped("ERROR", LogValue(message));
  context.Log("ОШИБКА: " + message);
  return Fail(message);
}

}  // namespace vorn
