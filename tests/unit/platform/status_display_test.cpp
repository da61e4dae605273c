/*
 * Checks two helpers of the status display. FormatUptime keeps counting hours past 24 and shows
 * negative input as zero. Pulse's level moves by 5 per tick between 0 and 200 and back, while red
 * and green stay fixed.
 */
#include <gtest/gtest.h>

#include "platform/status_display.h"

namespace vorn::platform {
namespace {

TEST(StatusDisplay, UptimeHoursGoPastADay) {
  struct Case {
    int64_t seconds;
    const char* shown;
  } cases[] = {{0, "00:00:00"},          {1, "00:00:01"},          {59, "00:00:59"},     {61, "00:01:01"},
               {3599, "00:59:59"},       {3600, "01:00:00"},       {86399, "23:59:59"}, {25 * 3600, "25:00:00"},
               {100 * 3600 + 61, "100:01:01"}, {-5, "00:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(FormatUptime(c.seconds), c.shown) << c.seconds;
}

TEST(StatusDisplay, DotBlueSwingsFromZeroToTwoHundredAndBackInEightSeconds) {
  Pulse pulse;
  std::vector<int> levels;
  for (int tick = 0; tick < 80; ++tick) {  // 80 ticks of 100 ms
    pulse.Tick();
    levels.push_back(pulse.level);
    // This is a bitwise OR, not a sum: 120 | 5 is 125, but 120 | 10 is 122.
    EXPECT_EQ(pulse.blue(), 120 | pulse.level);
    EXPECT_EQ(pulse.red(), 80);
    EXPECT_EQ(pulse.green(), 200);
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(levels[i], 5 * (i + 1)) << i;  // 5, 10, ... 200
  for (int i = 40; i < 80; ++i) EXPECT_EQ(levels[i], 200 - 5 * (i - 39)) << i;  // 195, ... 0
  pulse.Tick();
  EXPECT_EQ(pulse.level, 5);  // and up again
}

}  // namespace
}  // namespace vorn::platform
