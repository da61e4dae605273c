/*
 * Stores the results of assignments and runs the ВЫЧИСЛИТЬ statement. HandleCalc takes its
 * expression from Literal, evaluates it, and hands the value to storeAssigned, which writes either
 * a plain variable or one field of a record variable.
 */
#include <fmt/format.h>

#include "core/unicode.h"
#include "engine/expression.h"
#include "engine/operators/operators.h"

namespace vorn {

Status storeAssigned(Context& context, const std::string& target, Value value, bool trim_parts) {
  size_t dot = target.find('.');
  if (dot == std::string::npos) {
    context.SetVar(target, std::move(value));
    return Ok();
  }
  // A target with more than one dot, such as "a.b.c", is refused; only one level of field can be
  // stored.
  if (target.find('.', dot + 1) != std::string::npos) return Fail(fmt::format("неподдерживаемый формат цели: {}", target));
  std::string base = target.substr(0, dot);
  std::string field = target.substr(dot + 1);
  if (trim_parts) {
    base = TrimSpace(base);
    field = TrimSpace(field);
  }
  auto holder = context.GetVar(base);
  if (!holder) return Fail(fmt::format("объект '{}' не найден в контексте", base));
  if (!holder->IsRecord()) return Fail(fmt::format("переменная '{}' не является объектом", base));
  // After the field is written into the fetched record, SetVar puts that record back under base.
  holder->AsRecord()[field] = std::move(value);
  context.SetVar(base, *holder);
  return Ok();
}

Status HandleCalc(Context& context, const LogicAction& action) {
  std::string expr = TrimSpace(action.Literal);
  // Formula is read only when Literal is blank after trimming.
  if (expr.empty()) expr = TrimSpace(action.Formula);
  // An empty expression leaves the target as it was instead of failing.
  if (expr.empty()) {
    context.Log(fmt::format("Пропуск ВЫЧИСЛИТЬ: пустое выражение для '{}' (сохраняем значение с формы)", action.Target));
    return Ok();
  }
  context.Log(fmt::format("Вычисление: {} = {}", action.Target, expr));
  auto value = evaluateMathExpression(context, expr);
  if (!value) return Fail(Wrap(fmt::format("ошибка вычисления '{}'", expr), value.error()));
  return storeAssigned(context, action.Target, std::move(*value), true);
}

}  // namespace vorn
