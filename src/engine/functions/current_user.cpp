#include "engine/functions/functions.h"
#include "metadata/employee_name.h"

namespace vorn::functions {

// ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ(): the employee name of the user the logic runs for (the full name
// of a configured user, else the login), the name by which employee references are stored.
Result<Value> CurrentUser(Context& context, const Args&) {
  auto [user, found] = context.Registry.GetUser(context.User);
  if (!found) return Value(context.User);
  return Value(EmployeeName(user));
}

}  // namespace vorn::functions
