// The Windows program has no ICU: the Unicode functions come from our own tables and engine.
#include "core/unicode.h"
#include "core/unicode_portable.h"

namespace vorn {

char32_t ToUpper(char32_t cp) { return portable::ToUpper(cp); }
char32_t ToLower(char32_t cp) { return portable::ToLower(cp); }
bool IsLetter(char32_t cp) { return portable::IsLetter(cp); }
bool IsDigit(char32_t cp) { return portable::IsDigit(cp); }
bool IsSpace(char32_t cp) { return portable::IsSpace(cp); }

std::string RegexReplaceAll(std::string_view text, std::string_view pattern, const RegexReplacer& replace) {
  return portable::RegexReplaceAll(text, pattern, replace);
}

}  // namespace vorn
