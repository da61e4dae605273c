#pragma once
// The configuration file read afresh by the parts that follow its edits without a restart:
// report parameters, row-level conditions and print templates.
#include <string>

#include "core/error.h"

namespace vorn::web {

// The text of ./dsl_scripts/main.vorn; "open <path>: <reason>" when it cannot be read.
Result<std::string> ReadConfigFile();

}  // namespace vorn::web
