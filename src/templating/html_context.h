#pragma once
// Where in an HTML page the output stands (text, inside a tag, an attribute value of some
// kind, a script or style), advanced over the template's own text, and the escaping each
// such place needs for an interpolated value.
#include <cstdint>
#include <string>
#include <string_view>

#include "templating/template.h"

namespace vorn::tmpl {

struct HtmlContext {
  uint8_t state = 0;

  uint32_t Pack() const { return state; }
  static HtmlContext Unpack(uint32_t packed) { return HtmlContext{static_cast<uint8_t>(packed)}; }
  bool operator==(const HtmlContext&) const = default;
};

// The context after `text` is written in context `before`.
HtmlContext AdvanceContext(HtmlContext before, std::string_view text);

// Appends `value` escaped for `context`; a null value prints nothing.
void AppendEscaped(std::string& out, HtmlContext context, const TemplateValue& value);

// & < > " ' (and NUL) as HTML character references.
void AppendHtmlEscaped(std::string& out, std::string_view text);

}  // namespace vorn::tmpl
