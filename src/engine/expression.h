#pragma once
// Expressions of configured logic. There are no tokens and no syntax tree: the text is
// trimmed, a few whole-text readings are tried in a fixed order (quoted text, function
// call, operator split, number, variable), and an operator splits the text at its first
// occurrence. That order is the language's precedence: "*" binds loosest, then "+", "-"
// and the comparisons, and chains associate to the right («a - b - c» is a − (b − c)).
// A name that is no variable evaluates to its own text.
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/value.h"
#include "engine/context.h"

namespace vorn {

// The value of `text`. Fails only with the errors of built-in functions (and when the text
// nests deeper than the evaluator's limit).
Result<Value> evaluateMathExpression(Context& context, std::string_view text);

// Evaluates both sides (errors ignored) and compares them: as reals when both are numbers,
// otherwise by trimmed text form, where only "==" and "!=" can hold.
bool compareValues(Context& context, std::string_view left, std::string_view right, std::string_view op);

// The value as a real when it is a number: null, "" and "<nil>" are not; any other value is
// when its text form reads as a number (so "12" is, true is not).
std::optional<double> toFloat(const Value& value);

// The whole text read as a floating-point number: optional sign, digits with an optional
// point and exponent, the hexadecimal form with a "p" exponent, inf/infinity/nan in any
// letter case. Nothing may stand before or after it; a decimal comma is not accepted.
std::optional<double> parseNumber(std::string_view text);

// The text with every "," turned into "." read as a number (amounts typed with a decimal
// comma).
std::optional<double> parseAmount(std::string text);

// The name of a value's kind as messages print it: "nil", "int64", "float64", "string",
// "bool", "time", "[]record" (a list of records), "[]value", "record".
const char* typeName(const Value& value);

// Truth of a condition value: null never; a text unless "", "0", "false" or "ЛОЖЬ"; a
// boolean itself; a number unless its text form is "0"; anything else always.
bool isTrue(const Value& value);

}  // namespace vorn
