/*
 * Makes a function that only logs a call under the given name and returns null, whatever its
 * arguments.
 */
#include "engine/functions/functions.h"

namespace vorn::functions {

FunctionFunc Placeholder(std::string name) {
  return [name = std::move(name)](Context& context, const Args&) -> Result<Value> {
    context.Log("Вызов функции " + name);
    return Value();
  };
}

}  // namespace vorn::functions
