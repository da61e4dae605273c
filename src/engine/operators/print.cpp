#include "core/log.h"
#include "core/log_value.h"
#include "engine/expression.h"
#include "engine/operators/operators.h"

namespace vorn {

// ВЫВЕСТИ: prints the value of the expression in Literal.
Status HandlePrint(Context& context, const LogicAction& action) {
  Value value = evaluateMathExpression(context, action.Literal).value_or(Value(action.Literal));
  std::string text = ToText(value);
  LogStamped("INFO", LogValue(text));
  context.Log(text);
  return Ok();
}

}  // namespace vorn
