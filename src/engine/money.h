#pragma once
// Money rounding of configured logic: half away from zero (2.5 to 3, -2.5 to -3), applied
// to the value scaled by a power of ten.
#include <cmath>

namespace vorn {

inline double RoundTo(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}
inline double RoundKopecks(double value) { return RoundTo(value, 2); }

}  // namespace vorn
