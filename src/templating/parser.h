#pragma once
// Turns one template source into trees: its top-level text becomes the template named
// after the source, each {{define}} and {{block}} a template of its own, all added to
// `program` (a later non-empty definition replaces an earlier one). Functions named in
// actions must already be in program.functions.
#include "core/error.h"
#include "templating/parse_tree.h"

namespace vorn::tmpl {

Status ParseSource(Program& program, const TemplateSource& source);

}  // namespace vorn::tmpl
