#include "engine/scheduler.h"

namespace vorn {

// Scheduled jobs are not run yet: the cron timer arrives with the procedures and
// scheduled jobs work. Until then configured schedules are loaded but never fire.
void StartScheduler(Registry&) {}

}  // namespace vorn
