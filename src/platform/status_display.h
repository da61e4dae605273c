#pragma once
// What the desktop status window shows, apart from the drawing itself.
#include <cstdint>
#include <string>

namespace vorn::platform {

// "%02d:%02d:%02d" of the hours, minutes and seconds in `seconds`; hours go past 24.
std::string FormatUptime(int64_t seconds);

// The status dot pulses: every timer tick moves the level by 5 × step, and the step turns
// round when the level reaches 0 or 200, so the level swings between 0 and 200.
struct Pulse {
  int level = 0;
  int step = 1;
  void Tick();
  // The dot's colour as red, green, blue.
  int red() const { return 80; }
  int green() const { return 200; }
  int blue() const { return 120 | level; }
};

}  // namespace vorn::platform
