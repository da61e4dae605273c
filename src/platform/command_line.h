#pragma once
// The program's text interface, arguments and console, as UTF-8. On Windows the narrow argv of
// main is in the ANSI code page, which cannot hold every name a user may pass (a Cyrillic file
// name on a PC set up for another language), so the arguments are read again from the wide
// command line; and the console is told that the bytes it gets and gives are UTF-8.
#include <string>
#include <vector>

namespace vorn::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv);
// Lets the console show the UTF-8 log lines with their colour sequences and read UTF-8
// input. Nothing to do where consoles speak UTF-8 already.
void UseUtf8Console();

}  // namespace vorn::platform
