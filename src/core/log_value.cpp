#include "core/log_value.h"

#include <cstdint>
#include <cstring>

namespace vorn {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Whether any of the eight bytes is a control character (below 0x20, or 0x7f).
bool anyControl(uint64_t bytes) {
  const uint64_t below_space = (bytes - kOnes * 0x20) & ~bytes & kHighBits;
  const uint64_t del = bytes ^ (kOnes * 0x7f);
  const uint64_t is_del = (del - kOnes) & ~del & kHighBits;
  return (below_space | is_del) != 0;
}

// The length of the leading run of `value` that needs no escaping (eight bytes at a time,
// since log lines are long and seldom hold a control character).
size_t plainPrefix(std::string_view value) {
  size_t at = 0;
  for (uint64_t bytes; at + 8 <= value.size(); at += 8) {
    std::memcpy(&bytes, value.data() + at, 8);
    if (anyControl(bytes)) break;
  }
  while (at < value.size()) {
    const auto byte = static_cast<unsigned char>(value[at]);
    if (byte < 0x20 || byte == 0x7f) break;
    ++at;
  }
  return at;
}

}  // namespace

std::string LogValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size());
  while (true) {
    const size_t plain = plainPrefix(value);
    out.append(value.substr(0, plain));
    if (plain == value.size()) return out;
    const char c = value[plain];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
    value.remove_prefix(plain + 1);
  }
}

std::string_view LogValue(std::string_view value, std::string& escaped) {
  if (plainPrefix(value) == value.size()) return value;
  escaped = LogValue(value);
  return escaped;
}

}  // namespace vorn
