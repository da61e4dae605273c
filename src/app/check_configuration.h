#pragma once
// Checking a configuration file without starting the server: the program run with the
// file's path as its one argument.
#include <string>

namespace vorn::app {

// Loads the file at `path` into a registry of its own, exactly as the start-up would (the
// same reading, parser and warnings), touching neither the database nor the working
// folders, then lists every error, warning and critical remark with its line. Returns the
// process exit status: 0 when the file loads and someone can sign in, otherwise 1.
int CheckConfigurationFile(const std::string& path);

}  // namespace vorn::app
