#include "templating/go_format.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/unicode.h"

namespace vorn::tmpl {

namespace {

// The flags are set in any order by the parser; a width or precision of -1 means none was given.
struct Spec {
  bool minus = false, plus = false, sharp = false, space = false, zero = false;
  int width = -1;
  int precision = -1;
};

// Pads `body` (which may start with a sign) to the width; zeros go after the sign and
// after a "0x"-style prefix of `prefix_len` bytes.
void AppendPadded(std::string& out, const Spec& spec, std::string body, bool numeric, size_t prefix_len = 0) {
  // Width counts code points rather than bytes, so "é" (two bytes) takes one column.
  int len = static_cast<int>(RuneCount(body));
  // This also covers width -1, so with no width the body is appended unchanged.
  if (spec.width <= len) {
    out += body;
    return;
  }
  size_t pad = spec.width - len;
  if (spec.minus) {
    out += body;
    out.append(pad, ' ');
  } else if (spec.zero && numeric) {
    // Zeros go after the sign and the prefix. For example, "-0x1f" with width 8, zero flag and
    // prefix_len 2 becomes "-0x0001f".
    size_t sign = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
    size_t head = sign + prefix_len;
    out.append(body, 0, head);
    out.append(pad, '0');
    out.append(body, head);
  } else if (spec.zero) {
    out.append(pad, '0');
    out += body;
  } else {
    out.append(pad, ' ');
    out += body;
  }
}

// A negative value always gets "-"; for others, "+" takes precedence over the space flag.
std::string SignPrefix(const Spec& spec, bool negative) {
  if (negative) return "-";
  if (spec.plus) return "+";
  if (spec.space) return " ";
  return "";
}

// Wraps the text in double quotes and decodes it as UTF-8, so each escape is chosen per code point
// rather than per byte.
std::string QuoteText(std::string_view text) {
  std::string out = "\"";
  for (char32_t cp : DecodeUtf8(text)) {
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    // Remaining C0 controls and DEL become two-digit \x escapes, e.g. U+0001 gives "\x01".
    if (cp < 0x20 || cp == 0x7F) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
    } else if (cp >= 0x80 && cp < 0xA0) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out + "\"";
}

// The digits of a real in `format` with `precision`, however long they are (a precision
// may ask for up to a million digits; the integer part of a real has at most 309).
std::string RealDigits(double magnitude, std::chars_format format, int precision) {
  // The parser caps precision at 1000000, and the 400 spare bytes cover the integer part, the sign
  // and the exponent, so most calls succeed on the first try.
  std::string digits(static_cast<size_t>(precision) + 400, '\0');
  while (true) {
    auto res = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude, format, precision);
    if (res.ec == std::errc()) {
      digits.resize(res.ptr - digits.data());
      return digits;
    }
    // When to_chars reports that the buffer is too small, the loop doubles it and tries again.
    digits.resize(digits.size() * 2);
  }
}

class Formatter {
 public:
  explicit Formatter(std::string& out) : out_(out) {}

  // %T is checked first so that even a null value reports its type name, "<nil>".
  void Arg(const Spec& spec, char32_t verb, const TemplateArg& arg) {
    const Value& v = arg.value;
    if (verb == 'T') return AppendPadded(out_, spec, std::string(TypeName(arg)), false);
    if (v.IsNull()) {
      if (verb == 'v') return AppendPadded(out_, spec, "<nil>", false);
      return BadVerb(verb, arg);
    }
    if (v.IsBool()) {
      if (verb == 'v' || verb == 't') return AppendPadded(out_, spec, v.AsBool() ? "true" : "false", false);
      return BadVerb(verb, arg);
    }
    if (v.IsInt()) return Integer(spec, verb, arg);
    if (v.IsReal()) return Real(spec, verb, arg);
    if (v.IsText()) return Text(spec, verb, arg);
    // Each list item is formatted with the same spec and verb and separated by blanks, so "%03d"
    // of [1 2] gives "[001 002]".
    if (v.IsList()) {
      out_ += '[';
      bool first = true;
      for (const auto& item : v.AsList()) {
        if (!first) out_ += ' ';
        first = false;
        Arg(spec, verb, TemplateArg(item, false));
      }
      out_ += ']';
      return;
    }
    if (v.IsRecord()) {
      out_ += "map[";
      bool first = true;
      // Record entries come out in the record's iteration order as "map[k:v ...]", and the key is
      // formatted with the same verb as the value.
      for (const auto& [key, item] : v.AsRecord()) {
        if (!first) out_ += ' ';
        first = false;
        Arg(spec, verb, TemplateValue(Value(key)));
        out_ += ':';
        Arg(spec, verb, TemplateArg(item, false));
      }
      out_ += ']';
      return;
    }
    // Other kinds, such as date-times, only have a text form, through ToText, and take only %v and
    // %s.
    if (verb == 'v' || verb == 's') return AppendPadded(out_, spec, ToText(v), false);
    BadVerb(verb, arg);
  }

  // Writes "%!verb(type=value)", e.g. "%!d(string=abc)". The value is shown again with an empty
  // spec and %v, a verb every kind accepts, so this never lands in BadVerb again.
  void BadVerb(char32_t verb, const TemplateArg& arg) {
    out_ += "%!";
    AppendUtf8(out_, verb);
    out_ += '(';
    if (arg.value.IsNull()) {
      out_ += "<nil>";
    } else {
      out_ += TypeName(arg);
      out_ += '=';
      Arg(Spec{}, 'v', arg);
    }
    out_ += ')';
  }

 private:
  // The float verbs convert the integer to double; %c, %q and %U treat it as a code point.
  void Integer(const Spec& spec, char32_t verb, const TemplateArg& arg) {
    int64_t i = arg.value.AsInt();
    switch (verb) {
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
        return Float(spec, verb, static_cast<double>(i));
      case 'c': {
        std::string s;
        AppendUtf8(s, static_cast<char32_t>(i));
        return AppendPadded(out_, spec, s, false);
      }
      case 'q': {
        std::string s = "'";
        AppendUtf8(s, static_cast<char32_t>(i));
        return AppendPadded(out_, spec, s + "'", false);
      }
      // Shows at least four uppercase hex digits, e.g. 65 gives "U+0041".
      case 'U': return AppendPadded(out_, spec, fmt::format("U+{:04X}", static_cast<uint64_t>(i)), false);
      default: break;
    }
    int base = 10;
    std::string prefix;
    switch (verb) {
      case 'v': case 'd': break;
      case 'b': base = 2; if (spec.sharp) prefix = "0b"; break;
      case 'o': base = 8; if (spec.sharp) prefix = "0"; break;
      case 'O': base = 8; prefix = "0o"; break;
      case 'x': base = 16; if (spec.sharp) prefix = "0x"; break;
      case 'X': base = 16; if (spec.sharp) prefix = "0X"; break;
      default: return BadVerb(verb, arg);
    }
    // The magnitude is taken in unsigned arithmetic so that INT64_MIN works: 0 - 2^63 wraps to
    // 2^63.
    uint64_t magnitude = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
    // 72 bytes hold the longest result, the 64 binary digits of a 64-bit magnitude.
    char buf[72];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, base);
    std::string digits(buf, res.ptr);
    // to_chars writes lowercase hex, so %X uppercases the digits here.
    if (verb == 'X') {
      for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Precision is the minimum number of digits, e.g. "%.5d" of 42 gives "00042". "%.0d" of 0
    // prints no digits at all.
    if (spec.precision >= 0) {
      if (spec.precision == 0 && magnitude == 0) digits.clear();
      if (static_cast<int>(digits.size()) < spec.precision) digits.insert(0, spec.precision - digits.size(), '0');
    }
    // For %#o, no extra "0" is added when the digits already begin with zero, so 0 prints as "0",
    // not "00".
    if (prefix == "0" && !digits.empty() && digits[0] == '0') prefix.clear();
    Spec padding = spec;
    // An explicit precision turns off zero padding, e.g. "%08.3d" of 7 gives "     007".
    if (spec.precision >= 0) padding.zero = false;
    // For example, "%+#x" of 255 gives "+0xff". The prefix length is passed on so that zero
    // padding lands after "0x".
    std::string body = SignPrefix(spec, i < 0) + prefix + digits;
    AppendPadded(out_, padding, body, true, prefix.size());
  }

  void Real(const Spec& spec, char32_t verb, const TemplateArg& arg) {
    double d = arg.value.AsReal();
    if (verb == 'd') {
      // %d takes a real only when it is whole and below 9.2e18, within int64 range, e.g. 3.0
      // prints "3" and 3.5 gives a bad-verb form.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        return Integer(spec, verb, TemplateValue(Value(static_cast<int64_t>(d))));
      }
      return BadVerb(verb, arg);
    }
    switch (verb) {
      case 'v': case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
        return Float(spec, verb, d);
      default: return BadVerb(verb, arg);
    }
  }

  // NaN never shows a minus sign, and infinity is always signed ("+Inf" unless only the space flag
  // is set).
  void Float(const Spec& spec, char32_t verb, double d) {
    std::string body;
    if (std::isnan(d)) {
      body = spec.plus ? "+NaN" : spec.space ? " NaN" : "NaN";
    } else if (std::isinf(d)) {
      body = d < 0 ? "-Inf" : (spec.space && !spec.plus) ? " Inf" : "+Inf";
    } else {
      // signbit rather than d < 0, so -0.0 prints as "-0".
      bool negative = std::signbit(d);
      double magnitude = std::fabs(d);
      std::string digits;
      int precision = spec.precision;
      switch (verb) {
        case 'e': case 'E':
          digits = RealDigits(magnitude, std::chars_format::scientific, precision < 0 ? 6 : precision);
          break;
        case 'f': case 'F':
          digits = RealDigits(magnitude, std::chars_format::fixed, precision < 0 ? 6 : precision);
          break;
        // With no precision, FormatReal chooses the digits for %v, %g and %G. A precision of 0
        // counts as 1 significant digit.
        default:  // v, g, G
          digits = precision < 0 ? FormatReal(magnitude)
                                 : RealDigits(magnitude, std::chars_format::general, precision == 0 ? 1 : precision);
          break;
      }
      // Uppercasing also turns the exponent marker "e" into "E".
      if (verb == 'E' || verb == 'G') {
        for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      body = SignPrefix(spec, negative) + digits;
    }
    // Only finite values count as numeric, so "+Inf" is padded with blanks even when the zero flag
    // is set.
    AppendPadded(out_, spec, body, std::isfinite(d));
  }

  // Precision cuts the text by code points, not bytes, e.g. "%.2s" of "héllo" gives "hé".
  void Text(const Spec& spec, char32_t verb, const TemplateArg& arg) {
    const std::string& s = arg.value.AsText();
    switch (verb) {
      case 'v':
      case 's': {
        if (spec.precision >= 0) {
          std::u32string runes = DecodeUtf8(s);
          if (static_cast<int>(runes.size()) > spec.precision) {
            runes.resize(spec.precision);
            return AppendPadded(out_, spec, EncodeUtf8(runes), false);
          }
        }
        return AppendPadded(out_, spec, s, false);
      }
      case 'q': return AppendPadded(out_, spec, QuoteText(s), false);
      case 'x':
      case 'X': {
        std::string hex;
        // Each byte becomes two hex digits, e.g. "hi" gives "6869".
        for (unsigned char c : s) hex += verb == 'x' ? fmt::format("{:02x}", c) : fmt::format("{:02X}", c);
        return AppendPadded(out_, spec, hex, false);
      }
      default: return BadVerb(verb, arg);
    }
  }

  std::string& out_;
};

}  // namespace

// Text with safe_html set reports "template.HTML". Any kind not matched above falls through to the
// map type name.
std::string_view TypeName(const TemplateArg& value) {
  const Value& v = value.value;
  if (v.IsNull()) return "<nil>";
  if (v.IsInt()) return "int";
  if (v.IsReal()) return "float64";
  if (v.IsText()) return value.safe_html ? "template.HTML" : "string";
  if (v.IsBool()) return "bool";
  if (v.IsDateTime()) return "time.Time";
  if (v.IsList()) return "[]interface {}";
  return "map[string]interface {}";
}

std::string FormatPrintf(std::string_view format, TemplateArgs args) {
  std::string out;
  Formatter formatter(out);
  size_t next_arg = 0;
  size_t i = 0;
  // Reads the digits at i, capping the running value at 1000000 so that a long digit run cannot
  // overflow an int. target is set only if at least one digit was read.
  auto read_number = [&](int& target) {
    int n = 0;
    bool any = false;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      n = std::min(n * 10 + (format[i] - '0'), 1000000);
      any = true;
      ++i;
    }
    if (any) target = n;
    return any;
  };
  // Always takes up an argument slot when one exists, even one that is not an integer. The caller
  // then writes BADWIDTH or BADPREC, and the value is clamped to ±1000000.
  auto star = [&](int& target) {
    ++i;
    if (next_arg < args.size() && args[next_arg].value.IsInt()) {
      int64_t n = args[next_arg++].value.AsInt();
      target = static_cast<int>(std::clamp<int64_t>(n, -1000000, 1000000));
      return true;
    }
    if (next_arg < args.size()) ++next_arg;
    return false;
  };
  while (i < format.size()) {
    // Literal text up to the next "%" is copied unchanged.
    size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(format, i);
      break;
    }
    out.append(format, i, percent - i);
    i = percent + 1;
    Spec spec;
    for (; i < format.size(); ++i) {
      char c = format[i];
      if (c == '-') spec.minus = true;
      else if (c == '+') spec.plus = true;
      else if (c == '#') spec.sharp = true;
      else if (c == ' ') spec.space = true;
      else if (c == '0') spec.zero = true;
      else break;
    }
    if (i < format.size() && format[i] == '*') {
      if (!star(spec.width)) out += "%!(BADWIDTH)";
      // A negative width from "*" means left-justify, e.g. printf "%*d" -5 3 gives "3    ".
      if (spec.width < 0) {
        spec.minus = true;
        spec.width = -spec.width;
      }
    } else {
      read_number(spec.width);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A "." with no digits after it means precision 0, e.g. "%.f" of 2.5 gives "2".
      spec.precision = 0;
      if (i < format.size() && format[i] == '*') {
        if (!star(spec.precision)) out += "%!(BADPREC)";
        // A negative precision from "*" means no precision.
        if (spec.precision < 0) spec.precision = -1;
      } else {
        read_number(spec.precision);
      }
    }
    // A format that ends right after "%" or after its flags ends the scan with "%!(NOVERB)".
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    size_t verb_start = i;
    // The verb may be a multi-byte UTF-8 character, so at most four bytes are decoded. When
    // nothing decodes, U+FFFD is used as the verb.
    std::u32string verb_runes = DecodeUtf8(format.substr(i, std::min<size_t>(4, format.size() - i)));
    char32_t verb = verb_runes.empty() ? U'\uFFFD' : verb_runes[0];
    std::string verb_text;
    AppendUtf8(verb_text, verb);
    // Moves past the verb's encoded length, and always by at least one byte, so the loop keeps
    // making progress.
    i = verb_start + std::max<size_t>(1, verb < 0x80 ? 1 : verb_text.size());
    // "%%" writes a percent sign and uses no argument.
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next_arg >= args.size()) {
      out += "%!" + verb_text + "(MISSING)";
      continue;
    }
    formatter.Arg(spec, verb, args[next_arg++]);
  }
  // Unused arguments are listed after the output, e.g. printf "%d" 1 2 gives "1%!(EXTRA int=2)".
  if (next_arg < args.size()) {
    out += "%!(EXTRA ";
    for (size_t a = next_arg; a < args.size(); ++a) {
      if (a > next_arg) out += ", ";
      out += TypeName(args[a]);
      out += '=';
      formatter.Arg(Spec{}, 'v', args[a]);
    }
    out += ')';
  }
  return out;
}

std::string FormatPrint(TemplateArgs args) {
  std::string out;
  Formatter formatter(out);
  for (size_t i = 0; i < args.size(); ++i) {
    // A blank goes only between two neighbours that are both not text: print 1 2 gives "1 2", but
    // print "a" 1 gives "a1".
    if (i > 0 && !args[i].value.IsText() && !args[i - 1].value.IsText()) out += ' ';
    formatter.Arg(Spec{}, 'v', args[i]);
  }
  return out;
}

}  // namespace vorn::tmpl
