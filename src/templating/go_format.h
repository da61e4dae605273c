#pragma once
// Text formatting for the template functions "print", "printf" and "fmt": the printf
// verbs %v %s %d %f %e %g %x %X %o %O %b %c %q %U %t %T %% with the flags "+- #0", width
// and precision (also as "*"). A verb that does not fit its value prints "%!d(string=x)",
// a missing value "%!d(MISSING)", surplus values "%!(EXTRA int=1)". Integers and reals
// are both accepted by the number verbs (a real by %d only when it is whole).
#include <string>
#include <string_view>

#include "templating/template.h"

namespace vorn::tmpl {

std::string FormatPrintf(std::string_view format, TemplateArgs args);

// The values' text forms, with a blank between two neighbours when neither is text.
std::string FormatPrint(TemplateArgs args);

// The type name shown in "%T" and in the verb-mismatch forms: int, float64, string, ...
std::string_view TypeName(const TemplateArg& value);

}  // namespace vorn::tmpl
