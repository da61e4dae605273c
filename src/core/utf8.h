#pragma once
// Step-by-step UTF-8 decoding, for scanners that need each code point's byte offset.
#include <string_view>

namespace vorn {

// The code point at `pos` (< text.size()); moves `pos` past it. An invalid byte yields
// U+FFFD and moves one byte, as DecodeUtf8 of core/unicode.h does.
char32_t DecodeUtf8At(std::string_view text, size_t& pos);

}  // namespace vorn
