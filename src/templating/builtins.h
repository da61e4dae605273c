#pragma once
// The functions every template set has: and or not eq ne lt le gt ge len index print
// printf println. ("and" and "or" are evaluated lazily by the executor; the entries here
// serve when they are called through a pipeline with all arguments already known.)
#include "templating/template.h"

namespace vorn::tmpl {

const TemplateFunctions& BuiltinFunctions();

// What "index" gives: the value inside args[0] that the keys args[1], args[2]... lead to
// (args[0] itself without keys, null once a step reaches null).
Result<const Value*> IndexInto(TemplateArgs args);

// Whether a value counts as true in if/with/and/or/not: false for null, false, zero,
// empty text, empty list and empty record.
bool Truth(const Value& value);

// "ожидается N аргумент(а/ов), передано M"-style check shared by the function tables.
Status CheckArgCount(TemplateArgs args, size_t want);

}  // namespace vorn::tmpl
