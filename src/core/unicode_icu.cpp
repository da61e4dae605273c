// The per-code-point Unicode functions of core/unicode.h on ICU.
#include <unicode/uchar.h>

#include "core/unicode.h"

namespace vorn {

// ICU's simple case mapping returns the code point itself when it has no one-code-point
// counterpart, so the text keeps its length in code points.
char32_t ToUpper(char32_t cp) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp))); }
char32_t ToLower(char32_t cp) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))); }
bool IsLetter(char32_t cp) { return u_isalpha(static_cast<UChar32>(cp)); }
bool IsDigit(char32_t cp) { return u_isdigit(static_cast<UChar32>(cp)); }
// The White_Space property, the same one the portable IsSpace is built on.
bool IsSpace(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }

}  // namespace vorn
