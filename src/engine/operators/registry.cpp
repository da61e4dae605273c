/*
 * Fills the registry with the statement kinds of configured logic and their handlers.
 */
#include "engine/operators/operators.h"

namespace vorn {

void RegisterOperators(Registry& registry) {
  // Four kinds share HandleVars, and the loop statement is registered under "ЦИКЛ" alone.
  static const std::pair<const char*, Handler> kTable[] = {
      {"ЗАПОЛНИТЬ", HandleAssign},
      {"ПРИСВОИТЬ", HandleVars},
      {"ВЫЧИСЛИТЬ", HandleCalc},
      {"ПЕРЕМ", HandleVars},
      {"УДАЛИТЬ_ПЕРЕМ", HandleVars},
      {"ЕСЛИ", HandleIf},
      {"ЦИКЛ", HandleLooppo},
      {"ВЫЗВАТЬ", HandleCall},
      {"ВОЗВРАТ", HandleReturn},
      {"ОШИБКА", HandleError},
      {"ОТЛАДКА", HandleDebug},
      {"ДВИЖЕНИЕ", HandleMovement},
      {"ПОПЫТКА", HandleTry},
      {"ОЧИСТИТЬ", HandleVars},
      {"ACTION_INCOMING_JSON", HandleVhodyaschiyJson},
      {"ACTION_RESPOND", HandleOtvetit},
      {"ВЫВЕСТИ", HandlePrint},
  };
  // Rows are registered in table order.
  for (const auto& [kind, handler] : kTable) registry.RegisterOperator(kind, handler);
}

}  // namespace vorn
