#pragma once
// The moment the process started, recorded as the very first step of start-up; the page
// shell shows the time elapsed since then.
#include <chrono>
#include <string>

namespace vorn {

void RecordStartTime();
std::chrono::steady_clock::time_point StartTime();
// Elapsed time since the start, as whole seconds.
std::chrono::seconds Uptime();

}  // namespace vorn
