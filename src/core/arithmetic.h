#pragma once
// Integer arithmetic on numbers that come from outside (page numbers, sizes).
#include <cstdint>
#include <limits>

namespace vorn {

// a × b, or the int64 limit of the product's sign when the product does not fit.
inline int64_t SaturatingProduct(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace vorn
