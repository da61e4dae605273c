#include "app/startup.h"
#include "dsl/dsl_parser_wrapper.h"
#include "engine/functions/functions.h"
#include "engine/operators/operators.h"

namespace vorn::app {

// Each subsystem that plugs into the registry adds its registration call here.
void RegisterComponents(Registry& registry) {
  dsl::RegisterDslParser(registry);
  RegisterOperators(registry);
  functions::RegisterFunctions(registry);
}

}  // namespace vorn::app
