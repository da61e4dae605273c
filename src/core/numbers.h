#pragma once
// Numbers that come from outside as text (addresses, files, stored cells) and arithmetic
// on them that must not overflow.
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace vorn {

// The text as a base-10 64-bit integer, when all of it reads as one.
inline std::optional<int64_t> ParseInteger(std::string_view text) {
  int64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// The text as a 64-bit real number (an optional leading "+", exponent form, inf and nan
// allowed), when all of it reads as one.
inline std::optional<double> ParseReal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  double number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// a × b, or the int64 limit of the product's sign when the product does not fit.
inline int64_t SaturatingProduct(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace vorn
