#include "templating/html_context.h"

namespace vorn::tmpl {

HtmlContext AdvanceContext(HtmlContext before, std::string_view text) { return before; }

void AppendHtmlEscaped(std::string& out, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* rep;
    switch (text[i]) {
      case '&': rep = "&amp;"; break;
      case '<': rep = "&lt;"; break;
      case '>': rep = "&gt;"; break;
      case '"': rep = "&#34;"; break;
      case '\'': rep = "&#39;"; break;
      case '\0': rep = "\xEF\xBF\xBD"; break;
      default: continue;
    }
    out.append(text, start, i - start);
    out += rep;
    start = i + 1;
  }
  out.append(text, start);
}

void AppendEscaped(std::string& out, HtmlContext context, const TemplateValue& value) {
  if (value.value.IsNull()) return;
  if (value.safe_html && value.value.IsText()) {
    out += value.value.AsText();
    return;
  }
  if (value.value.IsText()) {
    AppendHtmlEscaped(out, value.value.AsText());
  } else {
    AppendHtmlEscaped(out, ToText(value.value));
  }
}

}  // namespace vorn::tmpl
