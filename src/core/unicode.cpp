#include "core/unicode.h"

#include <optional>

#include "core/utf8.h"

namespace vorn {

char32_t DecodeUtf8At(std::string_view text, size_t& pos) {
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  auto cont = [&](size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
  const size_t i = pos;
  unsigned char c = byte(i);
  char32_t cp = 0xFFFD;
  size_t len = 1;
  if (c < 0x80) {
    cp = c;
  } else if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
    cp = ((c & 0x1F) << 6) | (byte(i + 1) & 0x3F);
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
    char32_t v = ((c & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
      cp = v;
      len = 3;
    }
  } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    char32_t v = ((c & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
    if (v >= 0x10000 && v <= 0x10FFFF) {
      cp = v;
      len = 4;
    }
  }
  pos += len;
  return cp;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out.push_back(DecodeUtf8At(text, i));
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) AppendUtf8(out, cp);
  return out;
}

namespace {
template <class F>
std::string MapCase(std::string_view text, F map) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : DecodeUtf8(text)) AppendUtf8(out, map(cp));
  return out;
}
}  // namespace

std::string ToUpper(std::string_view text) { return MapCase(text, [](char32_t c) { return ToUpper(c); }); }
std::string ToLower(std::string_view text) { return MapCase(text, [](char32_t c) { return ToLower(c); }); }

namespace {

// The last code point of `text` as DecodeUtf8 reads it, when the end alone tells it: an
// ASCII byte, or a two-byte sequence (no sequence takes an ASCII byte or a lead byte as
// its continuation); nothing otherwise.
std::optional<char32_t> LastCodePoint(std::string_view text) {
  const size_t n = text.size();
  const auto last = static_cast<unsigned char>(text[n - 1]);
  if (last < 0x80) return last;
  if (n < 2 || (last & 0xC0) != 0x80) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[n - 2]);
  if (lead < 0xC2 || lead > 0xDF) return std::nullopt;
  size_t at = n - 2;
  return DecodeUtf8At(text, at);
}

}  // namespace

std::string TrimSpace(std::string_view text) {
  // Most texts have nothing to trim: told from their ends, without decoding all of them.
  if (!text.empty()) {
    size_t first = 0;
    const std::optional<char32_t> last = LastCodePoint(text);
    if (last && !IsSpace(*last) && !IsSpace(DecodeUtf8At(text, first))) return std::string(text);
  }
  std::u32string cps = DecodeUtf8(text);
  size_t b = 0, e = cps.size();
  while (b < e && IsSpace(cps[b])) ++b;
  while (e > b && IsSpace(cps[e - 1])) --e;
  if (b == 0 && e == cps.size()) return std::string(text);
  return EncodeUtf8(std::u32string_view(cps).substr(b, e - b));
}

size_t RuneCount(std::string_view text) { return DecodeUtf8(text).size(); }

bool EqualFold(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Compared a code point at a time, without building the lowered texts; a code point that
  // has no UTF-8 form compares as U+FFFD, as it is written by ToLower.
  auto lowered = [](std::string_view text, size_t& pos) {
    char32_t cp = ToLower(DecodeUtf8At(text, pos));
    return cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? char32_t{0xFFFD} : cp;
  };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (lowered(a, i) != lowered(b, j)) return false;
  return i == a.size() && j == b.size();
}

}  // namespace vorn
