#pragma once
// The program's arguments as UTF-8 text. On Windows the narrow argv of main is in the ANSI
// code page, which cannot hold every name a user may pass (a Cyrillic file name on a PC set
// up for another language), so the arguments are read again from the wide command line.
#include <string>
#include <vector>

namespace vorn::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace vorn::platform
