#pragma once
// ExecuteLogic: runs the configured rules of one event of an object (the form page's save,
// post and cancel), after the fixed save checks of the record.
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn {

// Runs the rules of `object` whose event is `event` with the variable "data" holding `data`
// (the caller's record, changed in place; null for none), acting as the first of `user`
// (else "system"). For the events "ПЕРЕД_СОХРАНЕНИЕМ" and "ПРИ_СОХРАНЕНИИ" the kopeck check
// and the payment check run first and their errors stop everything. A failing statement
// stops the run with its own error; unsupported statements end it with "обнаружены ошибки
// выполнения: %v"; a failure unwinding out of a statement gives "критический сбой в
// процедуре: %v".
Status ExecuteLogic(std::string_view event, const Value& data, const ObjectMetadata& object,
                    const std::vector<std::string>& user = {});

// The kopeck check of every table part with the columns "Цена", "Сумма" and "Количество" (or
// "НормоЧасы"): prices rounded to kopecks, quantities to three decimals, a difference of
// the amounts' total from the recomputed total of up to 0.05 moved onto the last row's
// amount, a larger one refused ("Ошибка округления: невязка %.2f ₽ в таблице '%s'...").
// Rows that are no records are dropped from the table part.
Status checkAndFixKopecks(const Value& data, const ObjectMetadata& object);

}  // namespace vorn
