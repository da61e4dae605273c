#pragma once
// Pieces of SQL text put together by storage.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::storage {

// `name` in double quotes with inner double quotes doubled (QuoteIdentifier), added to `out`.
void AppendQuotedIdentifier(std::string& out, std::string_view name);

// The items joined by `separator` ("a, b, c").
inline std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace vorn::storage
