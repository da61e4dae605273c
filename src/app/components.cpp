#include "app/startup.h"
#include "dsl/dsl_parser_wrapper.h"

namespace vorn::app {

// Each subsystem that plugs into the registry adds its registration call here.
void RegisterComponents(Registry& registry) {
  dsl::RegisterDslParser(registry);
}

}  // namespace vorn::app
