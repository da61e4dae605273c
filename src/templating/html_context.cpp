/*
 * Escapes template output according to where in an HTML page it lands. An HtmlContext records the
 * parser's position: text, tag, attribute, URL, script, style, comment, and the nested string and
 * comment states. AdvanceContext carries it across each piece of literal template text, using Step
 * for single transitions and handling the ends of attribute values and of script, style, textarea
 * and title content itself. AppendEscaped writes a value with the escaper for the current context
 * and returns the context after it. The caller alternates the two over the template in output
 * order, and the context returned by one call feeds the next.
 */
#include "templating/html_context.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "core/json.h"
#include "core/unicode.h"
#include "templating/character_references.h"

namespace vorn::tmpl {

namespace {

// Written in place of a value that is refused in its context, so the output still parses.
constexpr std::string_view kFilterFailsafe = "ZgotmplZ";
constexpr std::string_view kSpaces = " \t\n\f\r";

bool IsSpaceByte(char c) { return kSpaces.find(c) != std::string_view::npos; }

size_t SkipSpaces(std::string_view s, size_t i) {
  while (i < s.size() && IsSpaceByte(s[i])) ++i;
  return i;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only s is folded to lowercase, so prefix must already be lowercase. Returns false when fewer
// than prefix.size() bytes remain after at.
bool StartsWithFold(std::string_view s, size_t at, std::string_view prefix) {
  if (s.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i]) return false;
  return true;
}

// ---- contexts -------------------------------------------------------------------------

bool InAttributeValue(HtmlState s) {
  // The range check relies on the script and style states being declared together from Js to
  // CssLineCmt in HtmlState.
  return s == HtmlState::Attr || s == HtmlState::Url || (s >= HtmlState::Js && s <= HtmlState::CssLineCmt);
}

// Script content is read as script and style content as CSS; textarea and title hold text with no
// tags (RcData).
HtmlState ElementContent(HtmlElement e) {
  switch (e) {
    case HtmlElement::Script: return HtmlState::Js;
    case HtmlElement::Style: return HtmlState::Css;
    case HtmlElement::Textarea:
    case HtmlElement::Title: return HtmlState::RcData;
    default: return HtmlState::Text;
  }
}

HtmlState AttrValueStart(AttrKind kind) {
  switch (kind) {
    case AttrKind::Script: return HtmlState::Js;
    case AttrKind::Style: return HtmlState::Css;
    case AttrKind::Url: return HtmlState::Url;
    default: return HtmlState::Attr;
  }
}

std::string_view ElementEndTag(HtmlElement e) {
  switch (e) {
    case HtmlElement::Script: return "</script";
    case HtmlElement::Style: return "</style";
    case HtmlElement::Textarea: return "</textarea";
    case HtmlElement::Title: return "</title";
    default: return "";
  }
}

// A "data-" prefix or a namespace prefix is dropped first, so "data-src" and "xlink:href" both
// count as URLs, and any "xmlns:" name does too.
AttrKind AttributeKind(std::string name) {
  name = AsciiLower(name);
  if (name.starts_with("data-")) {
    name = name.substr(5);
  } else if (auto colon = name.find(':'); colon != std::string::npos) {
    if (name.substr(0, colon) == "xmlns") return AttrKind::Url;
    name = name.substr(colon + 1);
  }
  static constexpr std::array<std::string_view, 17> kUrlAttributes = {
      "action", "archive", "background", "cite", "classid", "codebase", "data", "formaction", "href",
      "icon", "longdesc", "manifest", "poster", "profile", "src", "usemap", "srcset"};
  if (std::find(kUrlAttributes.begin(), kUrlAttributes.end(), name) != kUrlAttributes.end()) return AttrKind::Url;
  if (name == "style") return AttrKind::Style;
  // "on" is checked before the substring test below, so "onsrc" is script, not a URL.
  if (name.starts_with("on")) return AttrKind::Script;
  // The last resort catches URL-like names not in the list, e.g. "imgsrc" or "myuri".
  if (name.find("src") != std::string::npos || name.find("uri") != std::string::npos ||
      name.find("url") != std::string::npos)
    return AttrKind::Url;
  return AttrKind::None;
}

HtmlElement ElementNamed(std::string_view name) {
  std::string lower = AsciiLower(name);
  if (lower == "script") return HtmlElement::Script;
  if (lower == "style") return HtmlElement::Style;
  if (lower == "textarea") return HtmlElement::Textarea;
  if (lower == "title") return HtmlElement::Title;
  return HtmlElement::None;
}

// Whether a "/" after `code` starts a regular expression (else it divides).
JsCtx NextJsCtx(std::string_view code, JsCtx preceding) {
  while (!code.empty() && IsSpaceByte(code.back())) code.remove_suffix(1);
  // All-blank code says nothing new, so the context from before is kept.
  if (code.empty()) return preceding;
  char c = code.back();
  size_t n = code.size();
  switch (c) {
    case '+':
    case '-': {
      // A run of "+" or "-" of odd length ends in an operator, so "/" starts a regexp. An even
      // run, as in "a++", ends a postfix increment, so "/" divides.
      size_t start = n - 1;
      while (start > 0 && code[start - 1] == c) --start;
      return ((n - start) & 1) ? JsCtx::Regexp : JsCtx::DivOp;
    }
    case '.':
      // A "." after a digit ends a number ("1." then "/" divides); any other "." leads to a
      // regexp.
      return (n != 1 && code[n - 2] >= '0' && code[n - 2] <= '9') ? JsCtx::DivOp : JsCtx::Regexp;
    case ',': case '<': case '>': case '=': case '*': case '%': case '&': case '|': case '^': case '?':
    case '!': case '~': case '(': case '[': case ':': case ';': case '{': case '}':
      return JsCtx::Regexp;
    default: break;
  }
  // The trailing identifier decides: a keyword such as "return" means a regexp follows, while
  // other words and numbers mean "/" divides, e.g. "x /" but "return /a/".
  size_t start = n;
  while (start > 0 && (IsAsciiAlnum(code[start - 1]) || code[start - 1] == '_' || code[start - 1] == '$')) --start;
  std::string_view word = code.substr(start);
  static constexpr std::array<std::string_view, 14> kRegexpPreceders = {
      "break", "case", "continue", "delete", "do", "else", "finally", "in",
      "instanceof", "return", "throw", "try", "typeof", "void"};
  if (!word.empty() && std::find(kRegexpPreceders.begin(), kRegexpPreceders.end(), word) != kRegexpPreceders.end())
    return JsCtx::Regexp;
  return JsCtx::DivOp;
}

// Tells whether text before "(" ends with the word "url" rather than a longer name: "background:
// URL" qualifies, "myurl" and "my-url" do not.
bool EndsWithCssUrl(std::string_view s) {
  while (!s.empty() && IsSpaceByte(s.back())) s.remove_suffix(1);
  if (s.size() < 3 || !StartsWithFold(s, s.size() - 3, "url")) return false;
  return s.size() == 3 || !(IsAsciiAlnum(s[s.size() - 4]) || s[s.size() - 4] == '-' || s[s.size() - 4] == '_');
}

// One step of the context machine over s[i..]: returns the new context and position.
std::pair<HtmlContext, size_t> Step(HtmlContext c, std::string_view s, size_t i) {
  switch (c.state) {
    case HtmlState::Text: {
      while (true) {
        size_t lt = s.find('<', i);
        // A "<" that is the last byte cannot be classified yet, so the state stays Text
        // (AppendTemplateText escapes it).
        if (lt == std::string_view::npos || lt + 1 >= s.size()) return {c, s.size()};
        if (s.substr(lt, 4) == "<!--") {
          HtmlContext comment;
          comment.state = HtmlState::HtmlComment;
          comment.comment = CommentState::Start;
          return {comment, lt + 4};
        }
        size_t j = lt + 1;
        bool end_tag = false;
        if (s[j] == '/') {
          end_tag = true;
          ++j;
        }
        size_t name_end = j;
        // Only "<" or "</" followed by a letter opens a tag. "< " or "<3" is plain text, and
        // scanning goes on after it.
        if (name_end < s.size() && std::isalpha(static_cast<unsigned char>(s[name_end]))) {
          while (name_end < s.size() && (IsAsciiAlnum(s[name_end]) || s[name_end] == '-' || s[name_end] == ':'))
            ++name_end;
          HtmlContext tag;
          // A name running to the end of the text may still go on: a value there is refused.
          tag.state = name_end == s.size() ? HtmlState::AttrName : HtmlState::Tag;
          // End tags record no element, so the ">" that closes them leads back to Text.
          tag.element = end_tag ? HtmlElement::None : ElementNamed(s.substr(j, name_end - j));
          return {tag, name_end};
        }
        i = lt + 1;
      }
    }
    case HtmlState::HtmlComment: {
      // The browser's comment states: "<!-->" and "<!--->" are whole comments, others end
      // at "-->" or "--!>".
      using enum CommentState;
      CommentState at = c.comment;
      for (size_t j = i; j < s.size(); ++j) {
        char ch = s[j];
        // A ">" closes the comment right after "<!--" (Start), after "<!---" (StartDash), after
        // "--" (End) or after "--!" (EndBang).
        bool ends = ch == '>' && (at == Start || at == StartDash || at == End || at == EndBang);
        if (ends) return {HtmlContext{}, j + 1};
        if (ch == '-') {
          // Dashes move Start to StartDash, and StartDash, EndDash or End to End; a first dash in
          // the body gives EndDash. For example, the body "a--" passes EndDash, then End, and a
          // ">" then closes it.
          at = at == Start ? StartDash : (at == StartDash || at == EndDash || at == End) ? End : EndDash;
        } else {
          at = at == End && ch == '!' ? EndBang : Body;
        }
      }
      // The sub-state is saved, so a comment split by a template action picks up where it stopped.
      c.comment = at;
      return {c, s.size()};
    }
    case HtmlState::Tag: {
      i = SkipSpaces(s, i);
      if (i >= s.size()) return {c, s.size()};
      if (s[i] == '>') {
        HtmlContext content;
        content.state = ElementContent(c.element);
        // The element is kept only when its content is special (script, style, textarea, title),
        // which is what InElementContent tests.
        content.element = content.state == HtmlState::Text ? HtmlElement::None : c.element;
        return {content, i + 1};
      }
      size_t j = i;
      while (j < s.size() && !IsSpaceByte(s[j]) && s[j] != '=' && s[j] != '>') ++j;
      if (j == i) ++j;  // a stray character: skip it
      // The kind is taken from the name's first piece only. AttrName keeps it even if the name
      // goes on in the next piece.
      c.attr = AttributeKind(std::string(s.substr(i, j - i)));
      // A name that reaches the end of the text may still go on, so it stays in AttrName.
      c.state = j >= s.size() ? HtmlState::AttrName : HtmlState::AfterName;
      return {c, j};
    }
    case HtmlState::AttrName: {
      size_t j = i;
      while (j < s.size() && !IsSpaceByte(s[j]) && s[j] != '=' && s[j] != '>') ++j;
      if (j >= s.size()) return {c, s.size()};
      c.state = HtmlState::AfterName;
      return {c, j};
    }
    // With no "=", the attribute had no value. i is not advanced past the next byte, so Tag reads
    // it as the start of a new attribute or the ">".
    case HtmlState::AfterName: {
      i = SkipSpaces(s, i);
      if (i >= s.size()) return {c, s.size()};
      if (s[i] == '=') {
        c.state = HtmlState::BeforeValue;
        return {c, i + 1};
      }
      c.state = HtmlState::Tag;
      c.attr = AttrKind::None;
      return {c, i};
    }
    case HtmlState::BeforeValue: {
      i = SkipSpaces(s, i);
      if (i >= s.size()) return {c, s.size()};
      // A quote sets the delimiter and is consumed; otherwise the value is unquoted and ends at
      // white space or ">".
      c.delim = AttrDelim::Space;
      if (s[i] == '"') c.delim = AttrDelim::Double, ++i;
      else if (s[i] == '\'') c.delim = AttrDelim::Single, ++i;
      c.state = AttrValueStart(c.attr);
      c.url_part = UrlPart::None;
      // A script value starts at the beginning of an expression, where "/" opens a regexp.
      c.js_ctx = JsCtx::Regexp;
      return {c, i};
    }
    // Neither state has inner structure. Their ends (the closing tag, the delimiter) are found by
    // AdvanceContext, so Step takes the whole piece.
    case HtmlState::RcData:
    case HtmlState::Attr:
      return {c, s.size()};
    case HtmlState::Url:
    case HtmlState::CssUrl:
    case HtmlState::CssDqUrl:
    case HtmlState::CssSqUrl: {
      size_t end = s.size();
      // Inside CSS url(...), the closing ")" or quote ends the URL. A URL attribute runs to the
      // end of the piece, because AdvanceContext has already cut the piece at the value's end.
      if (c.state != HtmlState::Url) {
        char close = c.state == HtmlState::CssUrl ? ')' : c.state == HtmlState::CssDqUrl ? '"' : '\'';
        end = std::min(s.find(close, i), s.size());
      }
      std::string_view part = s.substr(i, end - i);
      // A "#" or "?" means later values land in the query or fragment. Any non-blank text first
      // moves None to PreQuery, so only a value at the very start of a URL has its scheme checked.
      if (part.find_first_of("#?") != std::string_view::npos) {
        c.url_part = UrlPart::QueryOrFrag;
      } else if (SkipSpaces(part, 0) != part.size() && c.url_part == UrlPart::None) {
        c.url_part = UrlPart::PreQuery;
      }
      // After a quoted url("..."), the ")" is ordinary CSS text, read in the Css state.
      if (end < s.size()) {
        c.state = HtmlState::Css;
        c.url_part = UrlPart::None;
        return {c, end + 1};
      }
      return {c, s.size()};
    }
    case HtmlState::Js: {
      // braces and template_depth track ${ } substitutions inside template literals.
      // kLostTemplateLiteral means tracking was dropped, and braces are then ignored.
      bool in_substitution = c.template_depth > 0 && c.template_depth != HtmlContext::kLostTemplateLiteral;
      size_t j = s.find_first_of(in_substitution ? "\"'`/{}" : "\"'`/", i);
      if (j == std::string_view::npos) {
        c.js_ctx = NextJsCtx(s.substr(i), c.js_ctx);
        return {c, s.size()};
      }
      // The code before the special byte decides whether a "/" there divides or opens a regexp.
      c.js_ctx = NextJsCtx(s.substr(i, j - i), c.js_ctx);
      switch (s[j]) {
        case '{':
        case '}': {
          uint8_t& open = c.braces[c.template_depth - 1];
          if (s[j] == '{') {
            // More than 15 nested "{" inside one substitution stops tracking, since one uint8_t
            // counter per depth holds the count.
            if (++open > 15) c.template_depth = HtmlContext::kLostTemplateLiteral;
          } else if (open > 0) {
            --open;
          } else {  // the "}" closing a "${": back in the template literal
            --c.template_depth;
            c.state = HtmlState::JsTmplLit;
          }
          c.js_ctx = JsCtx::Regexp;
          return {c, j + 1};
        }
        case '"': c.state = HtmlState::JsDqStr; break;
        case '\'': c.state = HtmlState::JsSqStr; break;
        case '`': c.state = HtmlState::JsTmplLit; break;
        default:
          if (j + 1 < s.size() && s[j + 1] == '/') {
            c.state = HtmlState::JsLineCmt;
            return {c, j + 2};
          }
          if (j + 1 < s.size() && s[j + 1] == '*') {
            c.state = HtmlState::JsBlockCmt;
            return {c, j + 2};
          }
          if (c.js_ctx == JsCtx::Regexp) {
            c.state = HtmlState::JsRegexp;
          } else {
            c.js_ctx = JsCtx::Regexp;
          }
          return {c, j + 1};
      }
      // After an opening quote the state has changed; js_ctx becomes DivOp when the literal
      // closes.
      c.js_ctx = JsCtx::Regexp;
      return {c, j + 1};
    }
    case HtmlState::JsDqStr:
    case HtmlState::JsSqStr:
    case HtmlState::JsTmplLit:
    case HtmlState::JsRegexp: {
      char close = c.state == HtmlState::JsDqStr ? '"' : c.state == HtmlState::JsSqStr ? '\'' : c.state == HtmlState::JsTmplLit ? '`' : '/';
      bool in_class = false;  // inside [...] of a regular expression
      for (size_t j = i; j < s.size(); ++j) {
        char ch = s[j];
        // A backslash skips the next byte, so an escaped quote or slash never ends the literal.
        if (ch == '\\') {
          ++j;
        } else if (c.state == HtmlState::JsRegexp && ch == '[') {
          in_class = true;
        } else if (in_class && ch == ']') {
          in_class = false;
        } else if (ch == close && !in_class) {
          c.state = HtmlState::Js;
          // After a literal, "/" divides, e.g. "'a' / 2".
          c.js_ctx = JsCtx::DivOp;
          return {c, j + 1};
        } else if (c.state == HtmlState::JsTmplLit && ch == '$' && j + 1 < s.size() && s[j + 1] == '{') {
          // A substitution: script code up to its closing brace.
          if (c.template_depth < 2) {
            // At most two nested substitutions are tracked; a third gives up tracking.
            c.braces[c.template_depth++] = 0;
          } else {
            c.template_depth = HtmlContext::kLostTemplateLiteral;
          }
          c.state = HtmlState::Js;
          c.js_ctx = JsCtx::Regexp;
          return {c, j + 2};
        }
      }
      return {c, s.size()};
    }
    case HtmlState::JsLineCmt: {
      // Script lines end at LF, CR, U+2028 and U+2029.
      for (size_t j = i; j < s.size(); ++j) {
        // U+2028 and U+2029 are three bytes each in UTF-8.
        size_t len = s[j] == '\n' || s[j] == '\r'                                   ? 1
                     : (s.substr(j, 3) == "\u2028" || s.substr(j, 3) == "\u2029") ? 3
                                                                                  : 0;
        if (len) {
          c.state = HtmlState::Js;
          return {c, j + len};
        }
      }
      return {c, s.size()};
    }
    // CSS line comments end at a line feed.
    case HtmlState::CssLineCmt: {
      size_t end = s.find('\n', i);
      if (end == std::string_view::npos) return {c, s.size()};
      c.state = HtmlState::Css;
      return {c, end + 1};
    }
    case HtmlState::JsBlockCmt:
    case HtmlState::CssBlockCmt: {
      size_t end = s.find("*/", i);
      if (end == std::string_view::npos) return {c, s.size()};
      c.state = c.state == HtmlState::JsBlockCmt ? HtmlState::Js : HtmlState::Css;
      return {c, end + 2};
    }
    case HtmlState::Css: {
      for (size_t j = i; j < s.size(); ++j) {
        switch (s[j]) {
          case '(':
            // Only s[i..j) is checked, so "url" and "(" must be in the same piece of text.
            if (EndsWithCssUrl(s.substr(i, j - i))) {
              size_t k = SkipSpaces(s, j + 1);
              c.url_part = UrlPart::None;
              // A quote after the "(" and optional blanks chooses the quoted URL state and is
              // consumed.
              if (k < s.size() && s[k] == '"') {
                c.state = HtmlState::CssDqUrl;
                return {c, k + 1};
              }
              if (k < s.size() && s[k] == '\'') {
                c.state = HtmlState::CssSqUrl;
                return {c, k + 1};
              }
              c.state = HtmlState::CssUrl;
              return {c, k};
            }
            break;
          case '/':
            if (j + 1 < s.size() && (s[j + 1] == '/' || s[j + 1] == '*')) {
              c.state = s[j + 1] == '/' ? HtmlState::CssLineCmt : HtmlState::CssBlockCmt;
              return {c, j + 2};
            }
            break;
          case '"':
          case '\'':
            // A CSS string may hold a URL, so its URL part starts fresh.
            c.state = s[j] == '"' ? HtmlState::CssDqStr : HtmlState::CssSqStr;
            c.url_part = UrlPart::None;
            return {c, j + 1};
          default: break;
        }
      }
      return {c, s.size()};
    }
    case HtmlState::CssDqStr:
    case HtmlState::CssSqStr: {
      // A CSS string may be a URL (@import "..."): its URL part is followed as well.
      char close = c.state == HtmlState::CssDqStr ? '"' : '\'';
      size_t j = i;
      while (j < s.size() && s[j] != close) j += s[j] == '\\' ? 2 : 1;
      // A backslash as the last byte can step j one past the end, so j is clamped here.
      j = std::min(j, s.size());
      std::string_view part = s.substr(i, j - i);
      // The same URL-part rules as for url(...) apply to the string's text.
      if (part.find_first_of("#?") != std::string_view::npos) {
        c.url_part = UrlPart::QueryOrFrag;
      } else if (!part.empty() && c.url_part == UrlPart::None) {
        c.url_part = UrlPart::PreQuery;
      }
      if (j == s.size()) return {c, s.size()};
      c.state = HtmlState::Css;
      c.url_part = UrlPart::None;
      return {c, j + 1};
    }
  }
  return {c, s.size()};
}

// The start tag's own states are excluded, so this holds only once the tag's ">" has been read.
bool InElementContent(const HtmlContext& c) {
  return c.element != HtmlElement::None && c.state != HtmlState::Tag && c.state != HtmlState::AttrName &&
         c.state != HtmlState::AfterName && c.state != HtmlState::BeforeValue;
}

// Like StartsWithFold, lower must already be lowercase.
bool EqualsFold(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && StartsWithFold(text, 0, lower);
}

// Either name_end is set (the end tag was found), or partial counts how many bytes of "</name" the
// text ends with; a default ElementEnd means neither.
struct ElementEnd {
  size_t name_end = std::string_view::npos;  // where the end tag's name ends, if it does
  uint8_t partial = 0;                       // else how much of it the text ends with
};

// Where the content of a script, style, textarea or title element ends in text[from..]:
// after "</name" followed by a blank, "/" or ">", as the browser's tokenizer reads it.
// `seen` characters of "</name" stood at the end of the output before.
ElementEnd FindElementEnd(std::string_view text, size_t from, std::string_view end_tag, size_t seen) {
  auto is_separator = [](char ch) { return IsSpaceByte(ch) || ch == '/' || ch == '>'; };
  // This completes an end tag begun in earlier output. With end_tag "</script" and seen 3 ("</s"),
  // the text "cript>" matches the missing 5 bytes, and the ">" after them gives name_end 5.
  if (seen > 0) {
    size_t need = end_tag.size() - seen, avail = text.size() - from, n = std::min(need, avail);
    if (EqualsFold(text.substr(from, n), end_tag.substr(seen, n))) {
      // The text runs out before the name is complete: partial grows, e.g. seen 3 plus "cr" gives
      // 5.
      if (avail <= need) return {std::string_view::npos, static_cast<uint8_t>(seen + avail)};
      if (is_separator(text[from + need])) return {from + need, 0};
    }
  }
  // An end tag may begin at any "<". A prefix that reaches the end of the text returns its length,
  // e.g. text ending in "</scr" gives partial 5.
  for (size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
    size_t avail = text.size() - at, n = std::min(end_tag.size(), avail);
    if (!EqualsFold(text.substr(at, n), end_tag.substr(0, n))) continue;
    // When exactly the whole name ends the text, whether it is an end tag depends on the next
    // byte, so partial is the full length.
    if (avail <= end_tag.size()) return {std::string_view::npos, static_cast<uint8_t>(avail)};
    if (is_separator(text[at + end_tag.size()])) return {at + end_tag.size(), 0};
  }
  return {};
}

// Runs the machine over a piece of text that contains no end of the current attribute
// value or special element.
HtmlContext StepThrough(HtmlContext c, std::string_view s) {
  // The caller passes only text that holds no end of the current value or element, so Step alone
  // is enough here.
  size_t i = 0;
  while (i < s.size()) {
    auto [next, pos] = Step(c, s, i);
    c = next;
    i = pos;
  }
  return c;
}

// ---- escapers --------------------------------------------------------------------------

// The bytes AppendHtml replaces: "&" unless kept, the markup characters and NUL, and in
// an unquoted attribute value also the bytes that would end or split it.
constexpr std::array<bool, 256> HtmlReplacedBytes(bool keep_amp, bool unquoted) {
  // Built at compile time into the four kHtmlReplaced tables.
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("<>\"'\0", 5)) table[c] = true;
  table['&'] = !keep_amp;
  if (unquoted)
    for (unsigned char c : std::string_view(" \t\n\f\r=`")) table[c] = true;
  return table;
}
// Indexed as keep_amp * 2 + unquoted, matching the lookup in AppendHtml.
constexpr std::array<std::array<bool, 256>, 4> kHtmlReplaced = {
    HtmlReplacedBytes(false, false), HtmlReplacedBytes(false, true), HtmlReplacedBytes(true, false),
    HtmlReplacedBytes(true, true)};

std::string_view HtmlReplacement(char c, bool unquoted) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&#34;";
    case '\'': return "&#39;";
    // In an unquoted value NUL becomes the reference "&#xfffd;"; elsewhere the literal bytes below
    // are written.
    case '\0': return unquoted ? "&#xfffd;" : "\xEF\xBF\xBD";
    case ' ': return "&#32;";
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    case '\f': return "&#12;";
    case '\r': return "&#13;";
    case '=': return "&#61;";
    default: return "&#96;";  // '`'
  }
}

// Runs of unchanged bytes are copied in one append each. With keep_amp, existing references stay
// intact, e.g. "a&amp;<" gives "a&amp;&lt;".
void AppendHtml(std::string& out, std::string_view text, bool keep_amp, bool unquoted) {
  const std::array<bool, 256>& replaced = kHtmlReplaced[(keep_amp ? 2 : 0) + (unquoted ? 1 : 0)];
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!replaced[static_cast<unsigned char>(text[i])]) continue;
    out.append(text, start, i - start);
    out += HtmlReplacement(text[i], unquoted);
    start = i + 1;
  }
  out.append(text, start);
}

// The bytes that stand in a URL as they are: ASCII letters and digits and "-._~"; when
// normalizing, also the reserved characters.
constexpr std::array<bool, 256> UrlKeptBytes(bool normalize) {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
               c == '_' || c == '~';
  // The reserved characters are kept so that a URL's structure survives normalizing.
  if (normalize)
    for (unsigned char c : std::string_view("!#$&*+,/:;=?@[]")) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kUrlUnreserved = UrlKeptBytes(false);
constexpr std::array<bool, 256> kUrlNormalized = UrlKeptBytes(true);

// Each byte's percent-encoded form.
constexpr std::array<std::array<char, 3>, 256> kPercentEncoded = [] {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<std::array<char, 3>, 256> table{};
  // The hex digits are lowercase, e.g. a blank gives "%20".
  for (int c = 0; c < 256; ++c) table[c] = {'%', kHex[c >> 4], kHex[c & 15]};
  return table;
}();

// Percent-encodes what may not stand in a URL; with `normalize`, reserved characters and
// existing %XX escapes are kept.
void AppendUrlEscaped(std::string& out, std::string_view s, bool normalize) {
  // Example: normalizing "a b%41" gives "a%20b%41", where an existing escape is kept; without
  // normalizing it gives "a%20b%2541".
  const auto& kept = normalize ? kUrlNormalized : kUrlUnreserved;
  // Room for the longest form, every byte encoded, written in one pass and cut to size.
  const size_t at = out.size();
  // The string is grown by three bytes per input byte up front so that the loop writes through a
  // raw pointer, then shrinks to what was written.
  out.resize(at + 3 * s.size());
  char* const start = out.data();
  char* p = start + at;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    if (kept[c] || (normalize && c == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(s[i + 2])))) {
      *p++ = static_cast<char>(c);
    } else {
      std::memcpy(p, kPercentEncoded[c].data(), 3);
      p += 3;
    }
  }
  out.resize(static_cast<size_t>(p - start));
}

// A URL in a quoted attribute value. Its percent-encoded form holds no byte that the
// value's HTML escaping changes but "&" (a reserved character kept when normalizing), so it
// is written straight into the page and only an "&" is escaped afterwards.
void AppendUrlInQuotedAttribute(std::string& out, std::string_view text, bool normalize) {
  // Percent-encoding leaves only "&" needing HTML escaping, so escaping starts at the first "&"
  // and the text before it stays as written.
  const size_t mark = out.size();
  AppendUrlEscaped(out, text, normalize);
  const size_t amp = out.find('&', mark);
  if (amp == std::string::npos) return;
  // The tail is copied before out is cut, because AppendHtml appends to out.
  const std::string tail = out.substr(amp);
  out.resize(amp);
  AppendHtml(out, tail, false, false);
}

// A URL with a scheme other than http, https or mailto is replaced.
bool SafeUrlScheme(std::string_view url) {
  size_t colon = url.find(':');
  // A URL with no colon is relative, so it has no scheme to check.
  if (colon == std::string_view::npos) return true;
  // A colon after a "/" is part of a path, e.g. "/a:b", not a scheme.
  if (url.substr(0, colon).find('/') != std::string_view::npos) return true;
  std::string scheme = AsciiLower(url.substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

void AppendUnicodeEscape(std::string& out, unsigned cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
}

// Appends text escaped for the inside of a string, template or regular expression literal.
void AppendJsStringEscaped(std::string& out, std::string_view s, HtmlState state) {
  // start is kept so that an empty result in a regexp can be detected at the end.
  size_t start = out.size();
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    // Other non-ASCII bytes pass through unchanged, so multi-byte characters stay intact.
    if (c >= 0x80) {
      // U+2028 and U+2029 end lines in older script engines.
      if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        AppendUnicodeEscape(out, static_cast<unsigned char>(s[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
        i += 2;
      } else {
        out += static_cast<char>(c);
      }
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\f': out += "\\f"; continue;
      case '/': out += "\\/"; continue;
      // In a regexp, "`" is not escaped here; it falls to the default path and is written as it
      // is.
      case '`':
        if (state == HtmlState::JsRegexp) break;
        [[fallthrough]];
      case '"': case '\'': case '&': case '+': case '<': case '>':
        AppendUnicodeEscape(out, c);
        continue;
      default: break;
    }
    // In template literals, "$", "{" and "}" are escaped as well, so a value cannot open a
    // substitution.
    if (c < 0x20 || (state == HtmlState::JsTmplLit && (c == '$' || c == '{' || c == '}'))) {
      AppendUnicodeEscape(out, c);
      continue;
    }
    // Regexp metacharacters get a backslash so the value matches literally, e.g. "a.b" gives
    // "a\.b".
    if (state == HtmlState::JsRegexp && std::string_view("$()*-.?[]^{|}").find(static_cast<char>(c)) != std::string_view::npos)
      out += '\\';
    out += static_cast<char>(c);
  }
  // An empty value would leave "//", which starts a line comment, so an empty group is written
  // instead.
  if (state == HtmlState::JsRegexp && out.size() == start) out += "(?:)";
}

// A value in script code: its JSON form, set off by blanks when it would otherwise merge
// with a neighbouring word or number.
std::string JsValue(const Value& v) {
  // Example: "return{{.}}" with the value 1 gives "return 1 ". JSON strings start with a quote and
  // need no blanks.
  std::string json = ToJson(v);
  auto word_char = [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$' || static_cast<unsigned char>(ch) >= 0x80;
  };
  if (!json.empty() && (word_char(json.front()) || word_char(json.back()))) return " " + json + " ";
  return json;
}

// A plain CSS value as it is, anything else as the failsafe.
std::string_view CssValueFilter(std::string_view s) {
  // Letters, digits, "-" and "_" are gathered in lowercase with everything else dropped, so "Expr
  // ession" still matches "expression" below.
  std::string id;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    switch (c) {
      case '\0': case '"': case '\'': case '(': case ')': case '/': case ';': case '@': case '[': case '\\':
      case ']': case '`': case '{': case '}': case '<': case '>':
        return kFilterFailsafe;
      // A "-" right after another "-" is refused (e.g. "--x"); a single "-" falls through and is
      // kept in id.
      case '-':
        if (i != 0 && s[i - 1] == '-') return kFilterFailsafe;
        [[fallthrough]];
      default:
        if (IsAsciiAlnum(c) || c == '-' || c == '_') id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  if (id.find("expression") != std::string::npos || id.find("mozbinding") != std::string::npos) return kFilterFailsafe;
  return s;
}

void AppendCssStringEscaped(std::string& out, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Listed bytes become hex escapes, e.g. '"' gives "\22". The explicit length 18 also takes in
    // the literal's terminating NUL.
    if (c == '\\') {
      out += "\\\\";
    } else if (std::string_view("\t\n\f\r\"&'()+/:;<>{}", 18).find(c) != std::string_view::npos || c == '\0') {
      out += fmt::format("\\{:x}", static_cast<unsigned char>(c));
      // A blank ends the escape where the next character could be read as part of it.
      if (i + 1 == s.size() || std::isxdigit(static_cast<unsigned char>(s[i + 1])) || IsSpaceByte(s[i + 1]))
        out += ' ';
    } else {
      out += c;
    }
  }
}

// A name written where an attribute name stands: plain letters and digits naming an
// attribute whose value is plain text (no script, style or URL, and none of the names
// that change what a tag does or how its content is read).
bool AttributeNameAllowed(std::string_view name) {
  // Only non-empty ASCII letters and digits pass, so no "data-" prefix or namespace can be
  // written. The kind check then refuses URL, style and "on" names, e.g. "title" passes but "href"
  // and "onclick" do not.
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return IsAsciiAlnum(c); })) return false;
  if (AttributeKind(std::string(name)) != AttrKind::None) return false;
  static constexpr std::array<std::string_view, 22> kUnsafe = {
      "async",   "challenge", "charset",        "content", "crossorigin", "defer",   "enctype", "form",
      "formenctype", "formmethod", "formnovalidate", "keytype", "language",    "method",  "novalidate",
      "pattern", "rel",       "sandbox",        "srcdoc",  "type",        "value",   "xmlns"};
  std::string lower = AsciiLower(name);
  return std::find(kUnsafe.begin(), kUnsafe.end(), lower) == kUnsafe.end();
}

// Before a value is written where an attribute (or its value) starts, the context settles.
HtmlContext Nudge(HtmlContext c) {
  // A value written where an attribute begins becomes an attribute name, e.g. "<div {{.}}>". A
  // value right after "=" starts an unquoted value, e.g. "<a href={{.}}>".
  switch (c.state) {
    case HtmlState::Tag:
    case HtmlState::AfterName:
      c.state = HtmlState::AttrName;
      c.attr = AttrKind::None;
      break;
    case HtmlState::BeforeValue:
      c.state = AttrValueStart(c.attr);
      c.delim = AttrDelim::Space;
      c.url_part = UrlPart::None;
      c.js_ctx = JsCtx::Regexp;
      break;
    default: break;
  }
  return c;
}

}  // namespace

// Step handles most of the text. This loop itself handles the two places where a plain scan would
// misread the page: attribute values, which must be decoded first, and special element content,
// which ends only at its end tag.
HtmlContext AdvanceContext(HtmlContext c, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // delim is None outside attribute values, so this branch runs only between the opening
    // delimiter and the end of the value.
    if (c.delim != AttrDelim::None && InAttributeValue(c.state)) {
      // Inside an attribute value: the part up to its end is read after decoding references.
      size_t end = c.delim == AttrDelim::Double   ? text.find('"', i)
                   : c.delim == AttrDelim::Single ? text.find('\'', i)
                                                  : text.find_first_of(" \t\n\f\r>", i);
      // The decoded value is what the browser passes on, so "&quot;" inside an onclick value is
      // read as a quote.
      std::string_view value = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      // The plain Attr state has no inner structure, so its decoding is skipped.
      if (c.state != HtmlState::Attr) c = StepThrough(c, DecodeAttributeValue(value));
      if (end == std::string_view::npos) return c;
      // A closing quote belongs to the value; white space or ">" after an unquoted one is the tag's.
      i = c.delim == AttrDelim::Space ? end : end + 1;
      // A fresh context clears the attribute kind, delimiter and script state but keeps the
      // element, so the ">" still leads into its content.
      HtmlContext tag;
      tag.state = HtmlState::Tag;
      tag.element = c.element;
      c = tag;
      continue;
    }
    if (InElementContent(c)) {
      // Script, style, textarea and title end only at their closing tag.
      ElementEnd end = FindElementEnd(text, i, ElementEndTag(c.element), c.end_tag_seen);
      // Only the content up to the end tag's name is stepped, so "</script" inside a script string
      // still ends the element.
      c = StepThrough(c, text.substr(i, end.name_end == std::string_view::npos ? std::string_view::npos : end.name_end - i));
      // A partial "</scr" at the end of this piece is carried over to the next piece and to
      // AppendEscaped.
      c.end_tag_seen = end.partial;
      if (end.name_end == std::string_view::npos) return c;
      // Inside the end tag, whose attributes mean nothing.
      c = HtmlContext{};
      // The end tag's element is None, so its ">" leads back to Text.
      c.state = HtmlState::Tag;
      i = end.name_end;
      continue;
    }
    // Outside attribute values and special content, Step may stop at any point it chooses, and the
    // loop resumes from there.
    auto [next, pos] = Step(c, text, i);
    c = next;
    i = pos;
  }
  return c;
}

// after is the context once text has been read. A trailing "<" or "</" is escaped, e.g. "a<" gives
// "a&lt;", so a value written next cannot complete a tag name.
void AppendTemplateText(std::string& out, HtmlContext after, std::string_view text) {
  size_t open = std::string_view::npos;
  if (after.state == HtmlState::Text && text.ends_with('<')) open = text.size() - 1;
  // Checked after the single "<" case, so for "</" the "<" two bytes from the end is the one
  // escaped.
  if (after.state == HtmlState::Text && text.ends_with("</")) open = text.size() - 2;
  if (open == std::string_view::npos) {
    out += text;
    return;
  }
  out.append(text, 0, open);
  out += "&lt;";
  out.append(text, open + 1);
}

// buffer is scratch space, cleared on each use. On an error, out holds nothing of this value.
Result<HtmlContext> AppendEscaped(std::string& out, HtmlContext context, const Value& v, bool safe_html,
                                  std::string& buffer) {
  bool in_script = context.state >= HtmlState::Js && context.state <= HtmlState::JsBlockCmt;
  // Values inside a ${ } substitution are refused outright, including when tracking was dropped.
  if (in_script && context.template_depth > 0)
    return Fail("значение внутри подстановки ${ } шаблонной строки JavaScript недопустимо");
  size_t mark = out.size();
  // The context before Nudge is kept so the AttrName case can tell whether a name was already
  // begun.
  HtmlContext c = Nudge(context);
  std::string converted;
  // Null is written as empty text; other non-text values use their ToText form.
  if (!v.IsText() && !v.IsNull()) converted = ToText(v);
  std::string_view text = v.IsText() ? std::string_view(v.AsText()) : std::string_view(converted);
  // Inside an attribute value the escaped form is HTML-escaped in turn, from the buffer.
  std::string& escaped = c.delim == AttrDelim::None ? out : buffer;
  // escaped points at buffer only when the value sits in an attribute; its result is HTML-escaped
  // into out at the end.
  if (&escaped == &buffer) buffer.clear();
  switch (c.state) {
    // Text returns here without the end-tag check, since Text is never special element content.
    case HtmlState::Text:
      if (safe_html) {
        out += text;
      } else {
        AppendHtml(out, text, false, false);
      }
      return c;
    // safe_html keeps existing references, but "<" is still escaped, since RcData shows markup as
    // text.
    case HtmlState::RcData:
      AppendHtml(out, text, safe_html, false);
      break;
    case HtmlState::AttrName:
      // A value continuing a name already begun could complete any name: refused too.
      if (context.state != HtmlState::AttrName && !v.IsNull() && AttributeNameAllowed(text)) {
        // Written in lowercase, e.g. "Title" gives "title".
        out += AsciiLower(text);
      } else {
        out += kFilterFailsafe;
      }
      return c;
    // An unquoted value also escapes blanks, "=" and "`", which would end or split it.
    case HtmlState::Attr:
      AppendHtml(out, text, safe_html, c.delim == AttrDelim::Space);
      return c;
    case HtmlState::Url:
    case HtmlState::CssUrl:
    case HtmlState::CssDqUrl:
    case HtmlState::CssSqUrl:
      // Only a value at the start of a URL has its scheme checked, e.g. "javascript:x" gives
      // "#ZgotmplZ". Before "?" or "#", reserved characters are kept (normalize); after them,
      // everything else is encoded.
      if (c.url_part == UrlPart::None && !SafeUrlScheme(text)) {
        (escaped += '#') += kFilterFailsafe;
      } else if (c.delim == AttrDelim::Double || c.delim == AttrDelim::Single) {
        // Quoted URL values take the shorter path, which returns here.
        AppendUrlInQuotedAttribute(out, text, c.url_part != UrlPart::QueryOrFrag);
        return c;
      } else {
        AppendUrlEscaped(escaped, text, c.url_part != UrlPart::QueryOrFrag);
      }
      break;
    case HtmlState::Js:
      escaped += JsValue(v);
      // The value is an operand, so a "/" after it divides.
      c.js_ctx = JsCtx::DivOp;
      break;
    case HtmlState::JsDqStr:
    case HtmlState::JsSqStr:
    case HtmlState::JsTmplLit:
    case HtmlState::JsRegexp:
      AppendJsStringEscaped(escaped, text, c.state);
      break;
    case HtmlState::Css:
      // Either the value as it is or the failsafe, never an escaped form.
      escaped += CssValueFilter(text);
      break;
    case HtmlState::CssDqStr:
    case HtmlState::CssSqStr:
      // A CSS string may be a URL: its start is scheme-checked and its query part is
      // percent-encoded, while other text gets CSS escapes.
      if (c.url_part == UrlPart::None && !SafeUrlScheme(text)) {
        (escaped += '#') += kFilterFailsafe;
      } else if (c.url_part == UrlPart::QueryOrFrag) {
        AppendUrlEscaped(escaped, text, false);
      } else {
        AppendCssStringEscaped(escaped, text);
      }
      break;
    // In HTML, script and CSS comments the value is dropped entirely.
    default:  // comments
      return c;
  }
  if (&escaped == &buffer) AppendHtml(out, buffer, false, c.delim == AttrDelim::Space);
  // Example: with the output ending in "</titl", the value "e x" would give "</title " and end the
  // element, so it is refused and out is cut back to mark.
  if (InElementContent(c) && c.end_tag_seen > 0) {
    // The output ends with the beginning of the element's end tag: the value may continue
    // it but never complete it.
    ElementEnd end = FindElementEnd(std::string_view(out).substr(mark), 0, ElementEndTag(c.element), c.end_tag_seen);
    if (end.name_end != std::string_view::npos) {
      out.resize(mark);
      return Fail(fmt::format("значение завершило бы закрывающий тег {}>", ElementEndTag(c.element)));
    }
    // The value may extend the partial end tag without completing it, and the longer partial
    // carries into the next text.
    c.end_tag_seen = end.partial;
  }
  return c;
}

}  // namespace vorn::tmpl
