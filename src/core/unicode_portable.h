#pragma once
// Unicode character properties and a small regular-expression engine of our own, built from
// the Unicode character database at build time. The Windows program uses them in place of
// ICU; on Linux they are compared with ICU over every code point by the unit tests.
#include <string>
#include <string_view>
#include <vector>

#include "core/unicode_regex.h"

namespace vorn::portable {

char32_t ToUpper(char32_t cp);  // simple (one code point) case mappings
char32_t ToLower(char32_t cp);
bool IsLetter(char32_t cp);  // general category L
bool IsDigit(char32_t cp);   // general category Nd
bool IsNumber(char32_t cp);  // general category N
bool IsSpace(char32_t cp);   // property White_Space
bool IsRegexSpace(char32_t cp);  // what \s matches in a pattern

std::string RegexReplaceAll(std::string_view text, std::string_view pattern, const RegexReplacer& replace);

}  // namespace vorn::portable
