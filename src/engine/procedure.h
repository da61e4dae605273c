#pragma once
// Procedures: named statement lists run by ВЫЗВАТЬ and by configured endpoints.
#include <string>
#include <vector>

#include "core/error.h"
#include "core/value.h"

namespace vorn {

class Context;

// Runs the procedure `name` ("Процедура." in front is ignored) with the argument list in the
// variable "args", in a fresh context acting as the first of `user` (else "system"), and
// returns the value of its last ВОЗВРАТ (null without one). Errors: "процедура %s не найдена
// в реестре", a statement's own error, "ошибки выполнения процедуры: %v" (unsupported
// statements), "критический сбой в процедуре: %v", and the nesting limit of procedure calls.
Result<Value> ExecuteProcedura(const std::string& name, const std::vector<Value>& args,
                               const std::vector<std::string>& user = {});

// ExecuteProcedura for a statement of `caller` (ВЫЗВАТЬ, an endpoint): the procedure also
// sees the caller's request body ("request_body", for ВХОДЯЩИЙ_JSON), and the endpoint
// answer it sets with ОТВЕТИТЬ ("_api_status", "_api_response") is handed back to the
// caller, so that it reaches the endpoint through any depth of calls.
Result<Value> CallProcedura(Context& caller, const std::string& name, const std::vector<Value>& args);

}  // namespace vorn
