/*
 * Builds the table of functions every template set starts with, plus the helpers the executor
 * shares with it. MakeBuiltins fills the table once, and BuiltinFunctions keeps it in a
 * function-local static that is only read afterwards. The comparison functions all go through
 * Compare, equality goes through Equal, and "index" walks values with IndexInto, which the
 * executor also calls directly. Wrong argument counts or types come back as a failed Result.
 */
#include "templating/builtins.h"

#include <fmt/format.h>

#include "templating/go_format.h"

namespace vorn::tmpl {

namespace {

// Two integers compare exactly as int64; any other pair is compared as doubles, so 3 and 3.0 are
// equal.
bool NumbersEqual(const Value& a, const Value& b) {
  if (a.IsInt() && b.IsInt()) return a.AsInt() == b.AsInt();
  double x = a.IsInt() ? static_cast<double>(a.AsInt()) : a.AsReal();
  double y = b.IsInt() ? static_cast<double>(b.AsInt()) : b.AsReal();
  return x == y;
}

// Numbers of different kinds compare by value; anything else, including a number against a text,
// uses Value's own operator==.
bool Equal(const Value& a, const Value& b) {
  if (a.IsNumber() && b.IsNumber()) return NumbersEqual(a, b);
  return a == b;
}

// -1, 0 or 1; numbers with numbers, texts with texts (byte order).
Result<int> Compare(const TemplateArg& x, const TemplateArg& y) {
  const Value& a = x.value;
  const Value& b = y.value;
  if (a.IsNumber() && b.IsNumber()) {
    // Integer pairs are compared directly so they are never rounded through double.
    if (a.IsInt() && b.IsInt()) return a.AsInt() < b.AsInt() ? -1 : a.AsInt() > b.AsInt() ? 1 : 0;
    double p = a.IsInt() ? static_cast<double>(a.AsInt()) : a.AsReal();
    double q = b.IsInt() ? static_cast<double>(b.AsInt()) : b.AsReal();
    return p < q ? -1 : p > q ? 1 : 0;
  }
  if (a.IsText() && b.IsText()) {
    int c = a.AsText().compare(b.AsText());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // The error names the first operand that is neither number nor text, e.g. "lt list 1" blames the
  // list; only a number against a text reaches the pair message below.
  for (const auto* v : {&x, &y}) {
    if (!v->value.IsNumber() && !v->value.IsText())
      return Fail(fmt::format("значение типа {} нельзя сравнивать", TypeName(*v)));
  }
  return Fail(fmt::format("несравнимые типы: {} и {}", TypeName(x), TypeName(y)));
}

// lt, le, gt and ge differ only in the predicate applied to Compare's -1, 0 or 1; e.g. "le 2 2.0"
// gives 0 and accept(0) is true.
TemplateFunction Ordering(bool (*accept)(int)) {
  return [accept](TemplateArgs args) -> Result<TemplateValue> {
    if (auto ok = CheckArgCount(args, 2); !ok) return Fail(ok.error());
    auto c = Compare(args[0], args[1]);
    if (!c) return Fail(c.error());
    return TemplateValue(Value(accept(*c)));
  };
}

// Unlike ne, eq takes two or more arguments and is true if the first equals any later one: "eq 2 1
// 2.0" matches at i = 2.
Result<TemplateValue> Eq(TemplateArgs args) {
  if (args.size() < 2) return Fail(fmt::format("нужно не меньше 2 аргументов, передано {}", args.size()));
  for (size_t i = 1; i < args.size(); ++i)
    if (Equal(args[0].value, args[i].value)) return TemplateValue(Value(true));
  return TemplateValue(Value(false));
}

Result<TemplateValue> Len(TemplateArgs args) {
  if (auto ok = CheckArgCount(args, 1); !ok) return Fail(ok.error());
  const Value& v = args[0].value;
  // Null has length 0 instead of failing.
  if (v.IsNull()) return TemplateValue(Value(int64_t{0}));
  if (v.IsText()) return TemplateValue(Value(static_cast<int64_t>(v.AsText().size())));
  if (v.IsList()) return TemplateValue(Value(static_cast<int64_t>(v.AsList().size())));
  if (v.IsRecord()) return TemplateValue(Value(static_cast<int64_t>(v.AsRecord().size())));
  return Fail(fmt::format("у значения типа {} нет длины", TypeName(args[0])));
}

Result<TemplateValue> Index(TemplateArgs args) {
  auto item = IndexInto(args);
  if (!item) return Fail(item.error());
  // The value found is copied, since the pointer points into the arguments of this call.
  return TemplateValue(**item);
}

// A copy of an argument, keeping its mark of trusted HTML.
TemplateValue CopyOf(const TemplateArg& arg) {
  TemplateValue copy(arg.value);
  copy.safe_html = arg.safe_html;
  return copy;
}

TemplateFunctions MakeBuiltins() {
  TemplateFunctions f;
  // and/or return the deciding argument itself, not a boolean: "and 1 0 2" gives 0, and with no
  // false argument the last one is returned.
  f["and"] = [](TemplateArgs args) -> Result<TemplateValue> {
    if (args.empty()) return Fail("нужен хотя бы 1 аргумент");
    for (const auto& a : args)
      if (!Truth(a.value)) return CopyOf(a);
    return CopyOf(args.back());
  };
  f["or"] = [](TemplateArgs args) -> Result<TemplateValue> {
    if (args.empty()) return Fail("нужен хотя бы 1 аргумент");
    for (const auto& a : args)
      if (Truth(a.value)) return CopyOf(a);
    return CopyOf(args.back());
  };
  f["not"] = [](TemplateArgs args) -> Result<TemplateValue> {
    if (auto ok = CheckArgCount(args, 1); !ok) return Fail(ok.error());
    return TemplateValue(Value(!Truth(args[0].value)));
  };
  f["eq"] = Eq;
  f["ne"] = [](TemplateArgs args) -> Result<TemplateValue> {
    if (auto ok = CheckArgCount(args, 2); !ok) return Fail(ok.error());
    return TemplateValue(Value(!Equal(args[0].value, args[1].value)));
  };
  f["lt"] = Ordering([](int c) { return c < 0; });
  f["le"] = Ordering([](int c) { return c <= 0; });
  f["gt"] = Ordering([](int c) { return c > 0; });
  f["ge"] = Ordering([](int c) { return c >= 0; });
  f["len"] = Len;
  f["index"] = Index;
  f["print"] = [](TemplateArgs args) -> Result<TemplateValue> { return TemplateValue(Value(FormatPrint(args))); };
  // Each argument is formatted on its own and joined by single spaces; with no arguments the
  // result is just "\n".
  f["println"] = [](TemplateArgs args) -> Result<TemplateValue> {
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) out += ' ';
      out += FormatPrint(args.subspan(i, 1));
    }
    return TemplateValue(Value(out + "\n"));
  };
  f["printf"] = [](TemplateArgs args) -> Result<TemplateValue> {
    if (args.empty() || !args[0].value.IsText()) return Fail("первым аргументом должен быть текст формата");
    return TemplateValue(Value(FormatPrintf(args[0].value.AsText(), args.subspan(1))));
  };
  return f;
}

}  // namespace

// One step per key: a list takes a whole-number key, a record takes a text key, and reaching null
// stops the walk and returns null without checking the remaining keys.
Result<const Value*> IndexInto(TemplateArgs args) {
  if (args.empty()) return Fail("нужен хотя бы 1 аргумент");
  const Value* item = &args[0].value;
  for (size_t i = 1; i < args.size(); ++i) {
    const Value& key = args[i].value;
    if (item->IsNull()) return item;
    if (item->IsList()) {
      int64_t n;
      if (key.IsInt()) {
        n = key.AsInt();
      } else if (key.IsReal() && key.AsReal() == static_cast<double>(static_cast<int64_t>(key.AsReal()))) {
        n = static_cast<int64_t>(key.AsReal());
      } else {
        return Fail(fmt::format("индекс списка должен быть целым числом, а не {}", TypeName(args[i])));
      }
      const auto& list = item->AsList();
      // An index out of range fails rather than giving null.
      if (n < 0 || n >= static_cast<int64_t>(list.size())) return Fail(fmt::format("индекс {} вне диапазона", n));
      item = &list[n];
    } else if (item->IsRecord()) {
      if (!key.IsText()) return Fail(fmt::format("ключ должен быть текстом, а не {}", TypeName(args[i])));
      item = &Get(item->AsRecord(), key.AsText());
    } else {
      return Fail(fmt::format("значение типа {} нельзя индексировать", TypeName(TemplateArg(*item, false))));
    }
  }
  return item;
}

bool Truth(const Value& v) {
  if (v.IsNull()) return false;
  if (v.IsBool()) return v.AsBool();
  if (v.IsInt()) return v.AsInt() != 0;
  if (v.IsReal()) return v.AsReal() != 0;
  if (v.IsText()) return !v.AsText().empty();
  if (v.IsList()) return !v.AsList().empty();
  if (v.IsRecord()) return !v.AsRecord().empty();
  // Any kind not listed above counts as true.
  return true;
}

Status CheckArgCount(TemplateArgs args, size_t want) {
  if (args.size() == want) return Ok();
  return Fail(fmt::format("неверное число аргументов: нужно {}, передано {}", want, args.size()));
}

const TemplateFunctions& BuiltinFunctions() {
  // A function-local static is initialised once, even on concurrent first calls.
  static const TemplateFunctions functions = MakeBuiltins();
  return functions;
}

}  // namespace vorn::tmpl
