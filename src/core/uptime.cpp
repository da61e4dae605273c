/*
 * Keeps the process start as a steady-clock tick count in an atomic, set at static initialisation
 * and overwritten by RecordStartTime; StartTime rebuilds a time point from it, and Uptime
 * subtracts that from now.
 */
#include "core/uptime.h"

#include <atomic>

namespace vorn {
namespace {
std::atomic<std::chrono::steady_clock::time_point::rep> start_ticks{
    std::chrono::steady_clock::now().time_since_epoch().count()};
}

void RecordStartTime() { start_ticks = std::chrono::steady_clock::now().time_since_epoch().count(); }

std::chrono::steady_clock::time_point StartTime() {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(start_ticks.load()));
}

std::chrono::seconds Uptime() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - StartTime());
}

}  // namespace vorn
