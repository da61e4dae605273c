/*
 * Formats the uptime text and steps the status dot's pulse.
 */
#include "platform/status_display.h"

#include <fmt/format.h>

namespace vorn::platform {

std::string FormatUptime(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // 3725 seconds gives "01:02:05".
  return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

void Pulse::Tick() {
  level += 5 * step;
  if (level <= 0 || level >= 200) step = -step;
}

}  // namespace vorn::platform
