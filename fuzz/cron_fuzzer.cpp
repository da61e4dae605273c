// Cron expressions of the schedules: any text either is refused or gives a schedule whose
// next firing, when there is one, lies after the moment asked about.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/cron.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)vorn::ParseCronDuration(text);
  auto schedule = vorn::ParseCron(text);
  if (!schedule) return 0;
  const auto after = vorn::CronClock::time_point(std::chrono::seconds(1767225600));  // 2026-01-01
  auto next = vorn::NextFiring(*schedule, after);
  if (next && *next <= after) {
    std::fprintf(stderr, "the next firing does not lie after the moment asked about\n");
    std::abort();
  }
  return 0;
}
