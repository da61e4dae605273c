#pragma once
// UTF-8 text helpers with per-code-point Unicode case mapping and character classes.
#include <string>
#include <string_view>

namespace vorn {

// Decodes UTF-8; every invalid byte yields U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(std::u32string_view text);

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
char32_t ToUpper(char32_t cp);
char32_t ToLower(char32_t cp);

bool IsLetter(char32_t cp);
bool IsDigit(char32_t cp);   // Unicode decimal digits
bool IsSpace(char32_t cp);   // Unicode white space

// Without leading and trailing Unicode white space.
std::string TrimSpace(std::string_view text);
// Number of code points.
size_t RuneCount(std::string_view text);
// Case-insensitive equality by per-code-point lower case.
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace vorn
