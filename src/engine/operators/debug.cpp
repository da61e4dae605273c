#include <fmt/format.h>

#include "core/log.h"
#include "engine/expression.h"
#include "engine/json_text.h"
#include "engine/operators/operators.h"

namespace vorn {

// ОТЛАДКА: prints the value of the expression in Literal, as indented JSON when it has one.
Status HandleDebug(Context& context, const LogicAction& action) {
  auto evaluated = evaluateMathExpression(context, action.Literal);
  Value value = evaluated ? *evaluated : Value("Ошибка вычисления: " + evaluated.error().message);
  std::string dump = ToText(value);
  if (auto json = EncodeJson(value); json && *json != "{}" && *json != "null") dump = IndentJson(*json);
  LogStamped("DEBUG", fmt::format("Дамп для '{}':\n{}", action.Literal, dump));
  context.Log("ОТЛАДКА: " + action.Literal);
  return Ok();
}

}  // namespace vorn
