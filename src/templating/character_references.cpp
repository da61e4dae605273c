#include "templating/character_references.h"

#include <algorithm>
#include <cctype>

#include "core/unicode.h"

namespace vorn::tmpl {

namespace {

constexpr size_t kLongestName = 32;

// The longest named reference that `s` starts with, or nullptr.
const NamedReference* LongestNamedReference(std::string_view s) {
  auto table = NamedReferences();
  for (size_t len = std::min(s.size(), kLongestName); len > 0; --len) {
    std::string_view name = s.substr(0, len);
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const NamedReference& r, std::string_view n) { return r.name < n; });
    if (it != table.end() && it->name == name) return &*it;
  }
  return nullptr;
}

// What a numeric reference to `cp` stands for: the replacement character for what may
// not be referenced, and the Windows-1252 meaning of the C1 controls.
char32_t NumericReferenceTarget(uint32_t cp) {
  static constexpr char32_t kC1[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  if (cp >= 0x80 && cp <= 0x9F) return kC1[cp - 0x80];
  return cp;
}

}  // namespace

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

std::string DecodeAttributeValue(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&' || i + 1 >= s.size()) {
      out += s[i++];
      continue;
    }
    if (s[i + 1] == '#') {
      size_t j = i + 2;
      bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
      if (hex) ++j;
      uint32_t cp = 0;
      size_t digits_start = j;
      for (; j < s.size(); ++j) {
        unsigned char d = s[j];
        int v = std::isdigit(d) ? d - '0' : (hex && std::isxdigit(d)) ? std::tolower(d) - 'a' + 10 : -1;
        if (v < 0) break;
        cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + v, 0x110000);  // any longer number is out of range
      }
      if (j == digits_start) {  // "&#" or "&#x" without digits is text
        out += s[i++];
        continue;
      }
      if (j < s.size() && s[j] == ';') ++j;
      AppendUtf8(out, NumericReferenceTarget(cp));
      i = j;
      continue;
    }
    const NamedReference* ref = IsAsciiAlnum(s[i + 1]) ? LongestNamedReference(s.substr(i + 1)) : nullptr;
    if (!ref) {
      out += s[i++];
      continue;
    }
    size_t after = i + 1 + ref->name.size();
    // In an attribute a name without ";" followed by "=" or a letter or digit stays text.
    if (ref->name.back() != ';' && after < s.size() && (s[after] == '=' || IsAsciiAlnum(s[after]))) {
      out.append(s, i, after - i);
    } else {
      out += ref->text;
    }
    i = after;
  }
  return out;
}

}  // namespace vorn::tmpl
