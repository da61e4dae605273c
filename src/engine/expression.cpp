#include "engine/expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "core/unicode.h"
#include "engine/limits.h"

namespace vorn {
namespace {

constexpr std::string_view kOperators[] = {"*", "+", "-", "==", "!=", ">=", "<=", ">", "<"};
// The first "-" splits only from this byte on, so dates (2024-01-31) and short texts (-5,
// a-b) stay whole.
constexpr size_t kMinusFrom = 5;

// Recursion depth of the evaluator on this thread; every nested evaluation counts.
thread_local int evaluation_depth = 0;

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The text without leading and trailing Unicode white space, decoding only the code points
// at its ends (expressions are trimmed at every step of the evaluation).
std::string_view Trim(std::string_view text) {
  auto space_at_front = [&](size_t& width) {
    unsigned char c = static_cast<unsigned char>(text.front());
    width = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (c < 0x80) return IsSpace(c);
    std::u32string cp = DecodeUtf8(text.substr(0, std::min(width, text.size())));
    return cp.size() == 1 && IsSpace(cp[0]);
  };
  auto space_at_back = [&](size_t& width) {
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    width = text.size() - start;
    if (width == 1) return IsSpace(static_cast<unsigned char>(text.back()));
    std::u32string cp = DecodeUtf8(text.substr(start));
    return cp.size() == 1 && IsSpace(cp[0]);
  };
  size_t width = 0;
  while (!text.empty() && space_at_front(width)) text.remove_prefix(std::min(width, text.size()));
  while (!text.empty() && space_at_back(width)) text.remove_suffix(width);
  return text;
}

// Byte position of the first occurrence of `op` outside quoted stretches, or npos. A quoted
// stretch runs from a quote character to the next occurrence of the same character.
size_t FindOutsideQuotes(std::string_view text, std::string_view op) {
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (IsQuote(c)) {
      quote = c;
    } else if (text.substr(i, op.size()) == op) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Cuts the text between a call's parentheses at every comma outside quoted stretches
// (parentheses are not tracked). A comma always ends a piece, even an empty one; the text
// after the last comma is a piece only when it is not empty.
std::vector<std::string_view> CutArguments(std::string_view inner) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (IsQuote(c)) {
      quote = c;
    } else if (c == ',') {
      pieces.push_back(Trim(inner.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (start < inner.size()) pieces.push_back(Trim(inner.substr(start)));
  return pieces;
}

Value ValueOrNull(const Result<Value>& result) { return result ? *result : Value(); }

std::optional<Value> RecordEntry(const Value& holder, const std::string& field) {
  if (!holder.IsRecord()) return std::nullopt;
  const Record& record = holder.AsRecord();
  auto it = record.find(field);
  if (it == record.end()) return std::nullopt;
  return it->second;
}

Result<Value> Evaluate(Context& context, std::string_view text);

// Step 2: a call of a built-in function, or nothing when the text is no call of one.
std::optional<Result<Value>> EvaluateCall(Context& context, std::string_view t) {
  size_t open = t.find('(');
  if (open == std::string::npos || open == 0 || t.back() != ')') return std::nullopt;
  std::string name(Trim(t.substr(0, open)));
  std::string_view inner = Trim(t.substr(open + 1, t.size() - open - 2));
  std::vector<Value> args;
  if (!inner.empty()) {
    if (name == "ЗАПРОС") {
      args.emplace_back(std::string(inner));  // the SQL text goes in unevaluated
    } else {
      for (const auto& piece : CutArguments(inner)) args.push_back(ValueOrNull(Evaluate(context, piece)));
    }
  }
  auto [function, found] = context.Registry.GetFunction(name);
  if (!found) return std::nullopt;
  if (!function) return Fail(fmt::format("ошибка платформы: функция '{}' имеет неверную сигнатуру", name));
  return function(context, args);
}

// Step 3: a split at the first occurrence of an operator, or nothing when no operator
// applies.
std::optional<Result<Value>> EvaluateOperators(Context& context, std::string_view t) {
  for (std::string_view op : kOperators) {
    size_t pos = FindOutsideQuotes(t, op);
    if (pos == std::string::npos || pos == 0) continue;
    if (op == "-" && pos < kMinusFrom) continue;
    std::string_view left = t.substr(0, pos);
    std::string_view right = t.substr(pos + op.size());
    if (op == "*" || op == "+" || op == "-") {
      auto a = Evaluate(context, left);
      if (!a) return a;
      auto b = Evaluate(context, right);
      if (!b) return b;
      auto x = toFloat(*a);
      auto y = toFloat(*b);
      if (x && y) {
        if (op == "*") return Value(*x * *y);
        if (op == "+") return Value(*x + *y);
        return Value(*x - *y);
      }
      if (op == "+") return Value(ToText(*a) + ToText(*b));
      continue;  // "*" and "-" give up when a side is no number
    }
    return Value(compareValues(context, left, right, op));
  }
  return std::nullopt;
}

// Step 5: a variable, or an entry of a record held by a variable or returned by a call.
std::optional<Value> EvaluateName(Context& context, std::string_view t) {
  size_t dots = std::count(t.begin(), t.end(), '.');
  if (dots == 0) return context.GetVar(std::string(t));
  if (dots != 1) return std::nullopt;
  size_t dot = t.find('.');
  std::string base(Trim(t.substr(0, dot)));
  std::string field(Trim(t.substr(dot + 1)));
  if (auto holder = context.GetVar(base)) return RecordEntry(*holder, field);
  if (base.ends_with(')') && base.find('(') != std::string::npos) {
    if (auto holder = Evaluate(context, base)) return RecordEntry(*holder, field);
  }
  return std::nullopt;
}

Result<Value> Evaluate(Context& context, std::string_view text) {
  limits::ScopedDepth depth(evaluation_depth);
  if (depth.Exceeds(limits::kMaxExpressionDepth))
    return Fail(fmt::format("выражение слишком сложное: превышена глубина вложенности {}", limits::kMaxExpressionDepth));
  std::string_view t = Trim(text);
  if (t.size() >= 2 && IsQuote(t[0]) && t.back() == t[0] && t.find(t[0], 1) == t.size() - 1)
    return Value(t.substr(1, t.size() - 2));
  if (auto call = EvaluateCall(context, t)) return std::move(*call);
  if (auto split = EvaluateOperators(context, t)) return std::move(*split);
  if (auto number = parseNumber(t)) return Value(*number);
  if (auto named = EvaluateName(context, t)) return std::move(*named);
  return Value(t);
}

}  // namespace

Result<Value> evaluateMathExpression(Context& context, std::string_view text) { return Evaluate(context, text); }

bool compareValues(Context& context, std::string_view left, std::string_view right, std::string_view op) {
  Value a = ValueOrNull(Evaluate(context, left));
  Value b = ValueOrNull(Evaluate(context, right));
  auto x = toFloat(a);
  auto y = toFloat(b);
  if (x && y) {
    if (op == "<") return *x < *y;
    if (op == ">") return *x > *y;
    if (op == "==") return *x == *y;
    if (op == "!=") return *x != *y;
    if (op == ">=") return *x >= *y;
    if (op == "<=") return *x <= *y;
    return false;
  }
  if (op != "==" && op != "!=") return false;
  std::string ta = ToText(a);
  std::string tb = ToText(b);
  return (Trim(ta) == Trim(tb)) == (op == "==");
}

std::optional<double> toFloat(const Value& value) {
  if (value.IsNull()) return std::nullopt;
  if (value.IsReal()) return value.AsReal();
  if (value.IsInt()) return static_cast<double>(value.AsInt());
  if (value.IsText() && (value.AsText().empty() || value.AsText() == "<nil>")) return std::nullopt;
  if (value.IsText()) return parseNumber(value.AsText());
  return parseNumber(ToText(value));
}

std::optional<double> parseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  bool signed_ = text[0] == '+' || text[0] == '-';
  if (signed_) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::string lower;
  if (text.size() <= 8) {
    lower = std::string(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  }
  double result = 0;
  if (lower == "inf" || lower == "infinity") {
    result = std::numeric_limits<double>::infinity();
  } else if (lower == "nan") {
    if (signed_) return std::nullopt;
    return std::numeric_limits<double>::quiet_NaN();
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::string_view digits = text.substr(2);
    if (digits.find_first_of("pP") == std::string_view::npos) return std::nullopt;  // hex needs a "p" exponent
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result, std::chars_format::hex);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  } else {
    if (!(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  }
  return negative ? -result : result;
}

std::optional<double> parseAmount(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return parseNumber(text);
}

const char* typeName(const Value& value) {
  if (value.IsNull()) return "nil";
  if (value.IsInt()) return "int64";
  if (value.IsReal()) return "float64";
  if (value.IsText()) return "string";
  if (value.IsBool()) return "bool";
  if (value.IsDateTime()) return "time";
  if (value.IsList()) return value.AsList().of_records ? "[]record" : "[]value";
  return "record";
}

bool isTrue(const Value& value) {
  if (value.IsNull()) return false;
  if (value.IsText()) {
    const auto& s = value.AsText();
    return !(s.empty() || s == "0" || s == "false" || s == "ЛОЖЬ");
  }
  if (value.IsBool()) return value.AsBool();
  if (value.IsNumber()) return ToText(value) != "0";
  return true;
}

}  // namespace vorn
