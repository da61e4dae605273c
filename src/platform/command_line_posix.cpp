/*
 * POSIX arguments are taken as they are, and the console needs no setup.
 */
#include "platform/command_line.h"

namespace vorn::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void UseUtf8Console() {}

}  // namespace vorn::platform
