#pragma once
// The functions that translated print templates call: "format", "propis", "upper", "lower".
#include <string>

#include "core/value.h"
#include "templating/template.h"

namespace vorn::web {

// Dates as day.month.year (with hours:minutes when the value has a time), numbers with two
// decimals, anything else as its text; an absent value as empty text.
std::string FormatPrintValue(const Value& value);

const TemplateFunctions& PrintFunctions();

}  // namespace vorn::web
