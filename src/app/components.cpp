#include "app/startup.h"

namespace vorn::app {

// Each subsystem that plugs into the registry adds its registration call here.
void RegisterComponents(Registry& registry) { (void)registry; }

}  // namespace vorn::app
