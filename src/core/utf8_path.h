#pragma once
// Text in this program is UTF-8, but std::filesystem reads a narrow string, and writes one, in
// the system's code page; on Windows that is not UTF-8, so a name beyond ASCII (a Cyrillic file
// name, a working folder under «Документы») names another file or fails. Every conversion
// between text and a path goes through these two.
#include <filesystem>
#include <string>
#include <string_view>

namespace vorn {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vorn
