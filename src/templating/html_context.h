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

#include "core/error.h"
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
// Where the closing "-->" of an HTML comment stands: just after "<!--" (Start), after
// "<!---" (StartDash), after one "-" (EndDash), after "--" (End), after "--!" (EndBang).
enum class CommentState : uint8_t { Body, Start, StartDash, EndDash, End, EndBang };

struct HtmlContext {
  HtmlState state = HtmlState::Text;
  AttrDelim delim = AttrDelim::None;
  HtmlElement element = HtmlElement::None;
  AttrKind attr = AttrKind::None;
  UrlPart url_part = UrlPart::None;
  JsCtx js_ctx = JsCtx::Regexp;
  // How much of the element's end tag ("</script") the output so far ends with: the
  // element ends once a blank, "/" or ">" follows the whole name.
  uint8_t end_tag_seen = 0;
  // Open "${" substitutions of JavaScript template literals (kLostTemplateLiteral when
  // too deep to follow), and the open braces inside each of the two innermost.
  uint8_t template_depth = 0;
  uint8_t braces[2] = {0, 0};
  CommentState comment = CommentState::Body;

  static constexpr uint8_t kLostTemplateLiteral = 3;

  uint32_t Pack() const {
    return static_cast<uint32_t>(state) | static_cast<uint32_t>(delim) << 5 | static_cast<uint32_t>(element) << 7 |
           static_cast<uint32_t>(attr) << 10 | static_cast<uint32_t>(url_part) << 12 |
           static_cast<uint32_t>(js_ctx) << 14 | static_cast<uint32_t>(end_tag_seen) << 15 |
           static_cast<uint32_t>(template_depth) << 19 | static_cast<uint32_t>(braces[0]) << 21 |
           static_cast<uint32_t>(braces[1]) << 25 | static_cast<uint32_t>(comment) << 29;
  }
  static HtmlContext Unpack(uint32_t p) {
    HtmlContext c;
    c.state = static_cast<HtmlState>(p & 31);
    c.delim = static_cast<AttrDelim>((p >> 5) & 3);
    c.element = static_cast<HtmlElement>((p >> 7) & 7);
    c.attr = static_cast<AttrKind>((p >> 10) & 3);
    c.url_part = static_cast<UrlPart>((p >> 12) & 3);
    c.js_ctx = static_cast<JsCtx>((p >> 14) & 1);
    c.end_tag_seen = static_cast<uint8_t>((p >> 15) & 15);
    c.template_depth = static_cast<uint8_t>((p >> 19) & 3);
    c.braces[0] = static_cast<uint8_t>((p >> 21) & 15);
    c.braces[1] = static_cast<uint8_t>((p >> 25) & 15);
    c.comment = static_cast<CommentState>((p >> 29) & 7);
    return c;
  }
  bool operator==(const HtmlContext&) const = default;
};

// The context after `text` is written in context `before`.
HtmlContext AdvanceContext(HtmlContext before, std::string_view text);

// Appends the template's own `text`, which leaves the output in context `after`: a "<"
// or "</" at its end that would join the next value or text into a tag is written as
// "&lt;".
void AppendTemplateText(std::string& out, HtmlContext after, std::string_view text);

// Appends `value` escaped for `context` and returns the context after it (an action where
// an attribute or its value starts settles into that attribute; a value in script code
// is followed by an operator position). Fails, writing nothing, where no value may stand:
// inside a "${ }" of a JavaScript template literal, or where the value would complete the
// closing tag of the script, style, textarea or title element it stands in. `buffer` is
// working space, kept by the caller from one value to the next so that it is allocated once.
Result<HtmlContext> AppendEscaped(std::string& out, HtmlContext context, const Value& value, bool safe_html,
                                  std::string& buffer);

}  // namespace vorn::tmpl
