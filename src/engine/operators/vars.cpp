#include "engine/operators/operators.h"

namespace vorn {

// ПРИСВОИТЬ, ПЕРЕМ, УДАЛИТЬ_ПЕРЕМ and ОЧИСТИТЬ are accepted and change nothing.
Status HandleVars(Context& context, const LogicAction&) {
  context.Log("Выполнение оператора ПЕРЕМ / УДАЛИТЬ_ПЕРЕМ");
  return Ok();
}

}  // namespace vorn
