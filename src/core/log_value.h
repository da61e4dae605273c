#pragma once
// A value that came from outside (a login, an address, a submitted field, a file's cell)
// made safe to put into a log line: control characters (line feed, carriage return, ESC,
// NUL, ...) and DEL are written as \n, \r, \t or \xNN, so such a value can neither start
// a forged line nor recolour or clear the console. Everything else, Cyrillic included,
// stays as it is.
#include <string>
#include <string_view>

namespace vorn {

std::string LogValue(std::string_view value);
// `value` itself when it needs no escaping; otherwise its escaped form, kept in `escaped`.
std::string_view LogValue(std::string_view value, std::string& escaped);

}  // namespace vorn
