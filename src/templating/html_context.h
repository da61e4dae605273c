#pragma once
// Where in an HTML page the output stands — text, inside a tag, an attribute value (plain,
// URL, script, style), inside a script or style element, a comment — advanced over the
// template's own text, and the escaping each place needs for an interpolated value:
//  - HTML text and attribute values: & < > " ' as character references (unquoted values
//    also white space, = and `); a "safe" value goes into text as is;
//  - URL attributes: a value at the start with a scheme other than http, https or mailto
//    becomes "#ZgotmplZ"; bytes not allowed in a URL are percent-encoded (all reserved
//    characters too after "?" or "#");
//  - scripts (element or on* attribute): a value becomes a JavaScript literal (JSON), inside
//    a string literal its characters are escaped as \uXXXX;
//  - styles: a value must look like a plain CSS value ("ZgotmplZ" otherwise), inside a CSS
//    string its special characters are escaped;
//  - comments: nothing is written;
//  - a position where an attribute name is expected accepts only letters and digits.
// Only the template's text moves the context; interpolated values never do.
#include <cstdint>
#include <string>
#include <string_view>

#include "templating/template.h"

namespace vorn::tmpl {

enum class HtmlState : uint8_t {
  Text,
  Tag,          // inside a start tag, where an attribute name may come
  AttrName,     // inside an attribute name
  AfterName,    // after an attribute name, before "="
  BeforeValue,  // after "=", before the value
  HtmlComment,
  RcData,       // content of textarea and title
  Attr,         // a plain attribute value
  Url,          // a URL attribute value
  Js,           // script code, between tokens
  JsDqStr,
  JsSqStr,
  JsTmplLit,
  JsRegexp,
  JsLineCmt,
  JsBlockCmt,
  Css,
  CssDqStr,
  CssSqStr,
  CssDqUrl,
  CssSqUrl,
  CssUrl,
  CssBlockCmt,
  CssLineCmt,
};

enum class AttrDelim : uint8_t { None, Double, Single, Space };
enum class HtmlElement : uint8_t { None, Script, Style, Textarea, Title };
enum class AttrKind : uint8_t { None, Script, Style, Url };
enum class UrlPart : uint8_t { None, PreQuery, QueryOrFrag };
enum class JsCtx : uint8_t { Regexp, DivOp };  // what a "/" would start

struct HtmlContext {
  HtmlState state = HtmlState::Text;
  AttrDelim delim = AttrDelim::None;
  HtmlElement element = HtmlElement::None;
  AttrKind attr = AttrKind::None;
  UrlPart url_part = UrlPart::None;
  JsCtx js_ctx = JsCtx::Regexp;

  uint32_t Pack() const {
    return static_cast<uint32_t>(state) | static_cast<uint32_t>(delim) << 8 | static_cast<uint32_t>(element) << 11 |
           static_cast<uint32_t>(attr) << 14 | static_cast<uint32_t>(url_part) << 17 |
           static_cast<uint32_t>(js_ctx) << 20;
  }
  static HtmlContext Unpack(uint32_t p) {
    return HtmlContext{static_cast<HtmlState>(p & 0xFF),       static_cast<AttrDelim>((p >> 8) & 7),
                       static_cast<HtmlElement>((p >> 11) & 7), static_cast<AttrKind>((p >> 14) & 7),
                       static_cast<UrlPart>((p >> 17) & 7),     static_cast<JsCtx>((p >> 20) & 1)};
  }
  bool operator==(const HtmlContext&) const = default;
};

// The context after `text` is written in context `before`.
HtmlContext AdvanceContext(HtmlContext before, std::string_view text);

// Appends `value` escaped for `context` and returns the context after it (an action where
// an attribute or its value starts settles into that attribute; a value in script code
// is followed by an operator position).
HtmlContext AppendEscaped(std::string& out, HtmlContext context, const Value& value, bool safe_html);

}  // namespace vorn::tmpl
