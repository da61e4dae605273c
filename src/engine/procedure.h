#pragma once
// Procedures: named statement lists run by ВЫЗВАТЬ and by configured endpoints.
#include <string>
#include <vector>

#include "core/error.h"
#include "core/value.h"

namespace vorn {

// Runs the procedure `name` ("Процедура." in front is ignored) with the argument list in the
// variable "args", in a fresh context acting as the first of `user` (else "system"), and
// returns the value of its last ВОЗВРАТ (null without one). Errors: "процедура %s не найдена
// в реестре", a statement's own error, "ошибки выполнения процедуры: %v" (unsupported
// statements), "критический сбой в процедуре: %v", and the nesting limit of procedure calls.
Result<Value> ExecuteProcedura(const std::string& name, const std::vector<Value>& args,
                               const std::vector<std::string>& user = {});

}  // namespace vorn
