/*
 * Escapes into a new string whose capacity starts at the input's length.
 */
#include "ui/html_escape.h"

#include "templating/html_context.h"

namespace vorn {

std::string EscapeHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  tmpl::AppendHtmlEscaped(out, text);
  return out;
}

}  // namespace vorn
