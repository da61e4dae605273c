#pragma once
// The statement handlers of configured logic, one file per statement kind, and the operator
// table that maps each kind to its handler.
#include "core/error.h"
#include "engine/context.h"
#include "metadata/metadata.h"
#include "metadata/registry.h"

namespace vorn {

Status HandleAssign(Context& context, const LogicAction& action);  // ЗАПОЛНИТЬ
Status HandleCalc(Context& context, const LogicAction& action);    // ВЫЧИСЛИТЬ
Status HandleVars(Context& context, const LogicAction& action);    // ПРИСВОИТЬ, ПЕРЕМ, УДАЛИТЬ_ПЕРЕМ, ОЧИСТИТЬ
Status HandleIf(Context& context, const LogicAction& action);      // ЕСЛИ
Status HandleLooppo(Context& context, const LogicAction& action);  // ЦИКЛ ПО
Status HandleCall(Context& context, const LogicAction& action);    // ВЫЗВАТЬ
Status HandleReturn(Context& context, const LogicAction& action);  // ВОЗВРАТ
Status HandleError(Context& context, const LogicAction& action);   // ОШИБКА
Status HandleDebug(Context& context, const LogicAction& action);   // ОТЛАДКА
Status HandleMovement(Context& context, const LogicAction& action);  // ДВИЖЕНИЕ
Status HandleTry(Context& context, const LogicAction& action);     // ПОПЫТКА
Status HandleVhodyaschiyJson(Context& context, const LogicAction& action);  // ВХОДЯЩИЙ_JSON
Status HandleOtvetit(Context& context, const LogicAction& action);          // ОТВЕТИТЬ
Status HandlePrint(Context& context, const LogicAction& action);            // ВЫВЕСТИ

// Stores `value` where an assignment's target names: "name" sets the variable; "base.field"
// stores into the record held by the variable base (in place, so the caller's record
// changes when base is "data"). The parts of a dotted target are trimmed when `trim_parts`.
// Errors: "объект '%s' не найден в контексте", "переменная '%s' не является объектом",
// "неподдерживаемый формат цели: %s".
Status storeAssigned(Context& context, const std::string& target, Value value, bool trim_parts);

// Registers the 17 rows of the operator table.
void RegisterOperators(Registry& registry);

}  // namespace vorn
