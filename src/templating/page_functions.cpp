// The function table of the page templates.
#include <cmath>

#include <fmt/format.h>

#include "core/flag.h"
#include "core/unicode.h"
#include "templating/builtins.h"
#include "templating/go_format.h"  // TypeName
#include "templating/template.h"

namespace vorn {

namespace {

using tmpl::CheckArgCount;
using tmpl::TypeName;

// An integer argument; a real is taken when it is whole.
Result<int64_t> IntegerArg(const TemplateArg& arg) {
  // A whole real such as 3.0 gives 3, while 3.5, NaN or infinity fail. The 9.2e18 bound keeps the
  // value below 2^63, so the cast to int64_t stays in range.
  const Value& v = arg.value;
  if (v.IsInt()) return v.AsInt();
  if (v.IsReal() && std::isfinite(v.AsReal()) && v.AsReal() == std::trunc(v.AsReal()) && std::fabs(v.AsReal()) < 9.2e18)
    return static_cast<int64_t>(v.AsReal());
  return Fail(fmt::format("ожидалось целое число, получено значение типа {}", TypeName(arg)));
}

// Only text values are accepted. Numbers and other types are not converted.
Result<std::string> TextArg(const TemplateArg& arg) {
  if (arg.value.IsText()) return arg.value.AsText();
  return Fail(fmt::format("ожидался текст, получено значение типа {}", TypeName(arg)));
}

// The returned function needs exactly two integer arguments. Each is checked in order, so the
// error reported is the one for the first bad argument.
TemplateFunction Arithmetic(int64_t (*op)(int64_t, int64_t)) {
  return [op](TemplateArgs args) -> Result<TemplateValue> {
    if (auto ok = CheckArgCount(args, 2); !ok) return Fail(ok.error());
    auto a = IntegerArg(args[0]);
    if (!a) return Fail(a.error());
    auto b = IntegerArg(args[1]);
    if (!b) return Fail(b.error());
    return TemplateValue(Value(op(*a, *b)));
  };
}

// Arguments are read as key, value pairs. Zero arguments give an empty record, and an odd count is
// refused.
Result<TemplateValue> Dict(TemplateArgs args) {
  if (args.size() % 2 != 0) return Fail("invalid dict call: must have even number of arguments");
  Record record;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (!args[i].value.IsText()) return Fail("dict keys must be strings");
    // When a key repeats, the later value replaces the earlier one: dict "a" 1 "a" 2 gives {a: 2}.
    record[args[i].value.AsText()] = args[i + 1].value;
  }
  return TemplateValue(Value(std::move(record)));
}

// With an empty separator the text splits into single code points. Otherwise it splits on each
// occurrence of the separator.
Result<TemplateValue> Split(TemplateArgs args) {
  if (auto ok = CheckArgCount(args, 2); !ok) return Fail(ok.error());
  auto text = TextArg(args[0]);
  if (!text) return Fail(text.error());
  auto sep = TextArg(args[1]);
  if (!sep) return Fail(sep.error());
  ValueList pieces;
  // "héllo" split by "" gives five pieces, and "é" stays one piece because splitting works on
  // decoded code points rather than bytes.
  if (sep->empty()) {
    for (char32_t cp : DecodeUtf8(*text)) {
      std::string piece;
      AppendUtf8(piece, cp);
      pieces.emplace_back(std::move(piece));
    }
  } else {
    // The search resumes just past each match. "a,b," split by "," gives "a", "b" and "".
    size_t start = 0;
    while (true) {
      size_t at = text->find(*sep, start);
      if (at == std::string::npos) break;
      pieces.emplace_back(text->substr(start, at - start));
      start = at + sep->size();
    }
    // The text after the last separator is always added. Empty text therefore gives one empty
    // piece, and text with no separator gives itself.
    pieces.emplace_back(text->substr(start));
  }
  return TemplateValue(Value(std::move(pieces)));
}

// Null becomes empty safe HTML. Any other non-text value fails.
Result<TemplateValue> Safe(TemplateArgs args) {
  if (auto ok = CheckArgCount(args, 1); !ok) return Fail(ok.error());
  if (args[0].value.IsNull()) return TemplateValue::SafeHtml("");
  auto text = TextArg(args[0]);
  if (!text) return Fail(text.error());
  return TemplateValue::SafeHtml(std::move(*text));
}

// The first argument can be any value because it is rendered with ToText. The count n is read in
// code points.
Result<TemplateValue> Truncate(TemplateArgs args) {
  if (auto ok = CheckArgCount(args, 2); !ok) return Fail(ok.error());
  auto n = IntegerArg(args[1]);
  if (!n) return Fail(n.error());
  std::string text = ToText(args[0].value);
  // A value that renders as "<nil>" gives an empty string rather than being cut.
  if (text == "<nil>") return TemplateValue(Value(""));
  std::u32string runes = DecodeUtf8(text);
  // Text no longer than n comes back unchanged, with no "..." added.
  if (*n >= static_cast<int64_t>(runes.size())) return TemplateValue(Value(std::move(text)));
  // A negative n is clamped to 0, leaving only "...". For example, "привет" with n 3 gives
  // "при...".
  runes.resize(static_cast<size_t>(std::max<int64_t>(*n, 0)));
  return TemplateValue(Value(EncodeUtf8(runes) + "..."));
}

// A yes/no value as every flag is read (core/flag.h).
Result<TemplateValue> Flag(TemplateArgs args) {
  if (auto ok = CheckArgCount(args, 1); !ok) return Fail(ok.error());
  return TemplateValue(Value(FlagIsSet(args[0].value)));
}

// Each arithmetic entry wraps modulo 2^64 through unsigned math. For example, add with
// 9223372036854775807 and 1 gives -9223372036854775808.
TemplateFunctions MakePageFunctions() {
  TemplateFunctions f;
  f["dict"] = Dict;
  f["add"] = Arithmetic([](int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); });
  f["sub"] = Arithmetic([](int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); });
  f["multiply"] = Arithmetic([](int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); });
  // "fmt" is the same function object as the built-in "printf".
  f["fmt"] = tmpl::BuiltinFunctions().at("printf");
  f["split"] = Split;
  f["safe"] = Safe;
  f["truncate"] = Truncate;
  f["flag"] = Flag;
  return f;
}

}  // namespace

// The table is built on the first call only. Later calls return that same instance, and the
// initialisation of the function-local static is thread-safe.
const TemplateFunctions& PageFunctions() {
  static const TemplateFunctions functions = MakePageFunctions();
  return functions;
}

}  // namespace vorn
