#pragma once
// JSON texts of values for configured logic (debug dumps, bodies of outgoing requests).
#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace vorn {

// The value as JSON (the system's writer), or nothing when it holds a number JSON cannot
// carry (not-a-number, an infinity).
std::optional<std::string> EncodeJson(const Value& value);

// The deepest nesting of objects and arrays in a JSON text (brackets inside strings do not
// count); readers of outside JSON refuse texts nested deeper than they can walk.
int JsonDepth(std::string_view text);

// Compact JSON laid out with one member or element per line, two blanks per level, a blank
// after each colon; empty objects and arrays stay "{}" and "[]".
std::string IndentJson(std::string_view compact);

}  // namespace vorn
