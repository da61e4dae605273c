#pragma once
#include "metadata/registry.h"

namespace vorn {

// Starts the cron scheduler for the configured schedules ("SCHEDULER" objects).
void StartScheduler(Registry& registry);

}  // namespace vorn
