#pragma once
// Runs one template of a parsed Program with `data` as dot, appending to `out`; on an
// error `out` keeps what was written before it.
#include <string>

#include "core/error.h"
#include "templating/parse_tree.h"

namespace vorn::tmpl {

Status Execute(const Program& program, const Template& tmpl, const Value& data, std::string& out);

}  // namespace vorn::tmpl
