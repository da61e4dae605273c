#include <fmt/format.h>

#include "engine/operators/operators.h"

namespace vorn {

// ВХОДЯЩИЙ_JSON: copies the raw request body (not decoded) into the variable Target, or an
// empty record when there is no body.
Status HandleVhodyaschiyJson(Context& context, const LogicAction& action) {
  context.Log("Чтение ВХОДЯЩИЙ_JSON в переменную: " + action.Target);
  auto body = context.GetVar(var::kRequestBody);
  if (body && !body->IsNull()) {
    context.SetVar(action.Target, *body);
  } else {
    context.Log(fmt::format(
        "Внимание: тело POST-запроса пустое. Переменная '{}' инициализирована пустым словарем.", action.Target));
    context.SetVar(action.Target, Value(Record{}));
  }
  return Ok();
}

}  // namespace vorn
