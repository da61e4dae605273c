#include <fmt/format.h>

#include "engine/expression.h"
#include "engine/operators/operators.h"

namespace vorn {

// ВОЗВРАТ: the returned expression is Literal, or Target when Literal is empty. The runners
// end the rule once "_is_returned" is set.
Status HandleReturn(Context& context, const LogicAction& action) {
  const std::string& expr = action.Literal.empty() ? action.Target : action.Literal;
  Value value{std::string()};
  if (!expr.empty()) value = evaluateMathExpression(context, expr).value_or(Value(expr));
  context.Log("Выполнен оператор ВОЗВРАТ: " + ToText(value));
  context.SetVar(var::kReturn, value);
  context.SetVar(var::kIsReturned, Value(true));
  return Ok();
}

}  // namespace vorn
