#include <fmt/format.h>

#include "engine/operators/operators.h"

namespace vorn {

// ЗАПОЛНИТЬ: copies a variable (or, when no variable has that name, the text itself) into
// the target; nothing is evaluated.
Status HandleAssign(Context& context, const LogicAction& action) {
  context.Log(fmt::format("Выполнение присвоения: {} = {}", action.Target, action.Literal));
  Value value = context.GetVar(action.Literal).value_or(Value(action.Literal));
  return storeAssigned(context, action.Target, std::move(value), false);
}

}  // namespace vorn
