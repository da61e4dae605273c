/*
 * Tests the page function library from PageFunctions (dict, add, sub, multiply, fmt, printf,
 * print, split, safe, truncate) by rendering small templates against a two-field record. Error
 * cases compare the whole message, which contains the failing action's text followed by the
 * function's own message. The last test checks that a caller can add functions to the library and
 * that, without any functions, even dict is unknown.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "render_helper.h"

namespace vorn {
namespace {

using test::RenderText;

Value Data() {
  return Value(Record{{"Word", Value("Привет")}, {"Items", Value(ValueList{Value(int64_t{1}), Value(int64_t{2})})}});
}

void RunCases(std::initializer_list<test::RenderCase> cases) { test::ExpectRenders(cases, Data()); }

// dict takes key/value pairs: an odd argument count or a non-text key is an error, and dict with
// no arguments gives an empty record of length 0.
TEST(PageFunctions, Dict) {
  RunCases({
      {"{{with dict \"A\" 1 \"B\" .Word}}{{.A}}-{{.B}}{{end}}", "1-Привет"},
      {"{{len (dict)}}", "0"},
      {"{{dict \"A\" 1 \"B\"}}",
       "ERROR: шаблон t, строка 1: при выполнении <dict \"A\" 1 \"B\">: ошибка вызова dict: "
       "invalid dict call: must have even number of arguments"},
      {"{{dict 1 2}}",
       "ERROR: шаблон t, строка 1: при выполнении <dict 1 2>: ошибка вызова dict: dict keys must be strings"},
  });
}

// The arithmetic functions take integers only. A whole real is accepted (add 1.0 2 gives 3), while
// 1.5 and text are refused with their type names. The argument count is checked too: multiply
// needs exactly 2.
TEST(PageFunctions, Arithmetic) {
  RunCases({
      {"{{add 2 3}} {{sub 2 3}} {{multiply 4 -5}}", "5 -1 -20"},
      {"{{add 1.0 2}}", "3"},
      {"{{range $i, $x := .Items}}{{add $i 1}}.{{$x}} {{end}}", "1.1 2.2 "},
      {"{{add 1.5 2}}",
       "ERROR: шаблон t, строка 1: при выполнении <add 1.5 2>: ошибка вызова add: "
       "ожидалось целое число, получено значение типа float64"},
      {"{{sub \"a\" 2}}",
       "ERROR: шаблон t, строка 1: при выполнении <sub \"a\" 2>: ошибка вызова sub: "
       "ожидалось целое число, получено значение типа string"},
      {"{{multiply 1}}",
       "ERROR: шаблон t, строка 1: при выполнении <multiply 1>: ошибка вызова multiply: "
       "неверное число аргументов: нужно 2, передано 1"},
  });
}

// Padding examples: %05d turns 42 into 00042, %-4s turns ab into "ab  ", %x turns 255 into ff, and
// %v prints the list as [1 2].
TEST(PageFunctions, Fmt) {
  RunCases({
      {"{{fmt \"%s: %d шт. по %.2f\" .Word 3 10.5}}", "Привет: 3 шт. по 10.50"},
      {"{{fmt \"%05d|%-4s|%x|%v\" 42 \"ab\" 255 .Items}}", "00042|ab  |ff|[1 2]"},
  });
}

// The verbs follow Go's fmt rules. A wrong type gives %!d(string=x), a missing argument gives
// %!d(MISSING), surplus arguments give %!(EXTRA ...), and a trailing % gives %!(NOVERB). With a
// star, the width or precision comes from the argument list: "%*d" with 4 1 gives "   1", "%-*d"
// with 3 2 gives "2  ", and "%.*f" with 1 2.25 gives "2.2".
TEST(PageFunctions, PrintfVerbsFlagsAndMismatches) {
  // Wrapped in safe so that the quotes of %q stay readable.
  RunCases({
      {"{{safe (printf \"%5.1f|%-6d|%+d|%x|%X|%o|%#x|%08.3f\" 3.14159 42 5 255 255 8 255 -3.5)}}",
       "  3.1|42    |+5|ff|FF|10|0xff|-003.500"},
      {"{{safe (printf \"%q %v %s %t %T %T\" \"a\\\"b\" nil \"x\" true 1 1.5)}}", "\"a\\\"b\" <nil> x true int float64"},
      {"{{safe (printf \"%e %g %g %.3g %v\" 1234.5678 0.00001 100000.0 1234.5678 1e6)}}",
       "1.234568e+03 1e-05 100000 1.23e+03 1e+06"},
      {"{{safe (printf \"%5s|%-5s|%.2s|%05d\" \"ab\" \"ab\" .Word -42)}}", "   ab|ab   |Пр|-0042"},
      {"{{safe (printf \"%c %U %d%%\" 1046 1046 50)}}", "Ж U+0416 50%"},
      {"{{safe (printf \"%d %.2f %d\" 3.0 5 .Items)}}", "3 5.00 [1 2]"},
      {"{{safe (printf \"%d %s %t\" \"x\" 1 nil)}}", "%!d(string=x) %!s(int=1) %!t(<nil>)"},
      {"{{safe (printf \"%d|%d\" 1)}}", "1|%!d(MISSING)"},
      {"{{safe (printf \"%d\" 1 2 \"a\")}}", "1%!(EXTRA int=2, string=a)"},
      {"{{safe (printf \"%*d|%-*d|%.*f\" 4 1 3 2 1 2.25)}}", "   1|2  |2.2"},
      {"{{safe (printf \"%d %\" 1)}}", "1 %!(NOVERB)"},
      {"{{print \"a\" 1 2 \"b\" 3.5 true}}", "a1 2b3.5 true"},
  });
}

// Every real verb at precisions up to the largest accepted gives exactly the digits the C
// library prints for the same conversion (Go's %v with a precision is %g).
TEST(PageFunctions, PrintfRealsAtExtremePrecisions) {
  // Pairs each template verb with the C conversion it must match; %v with a precision maps to %g.
  const std::pair<char, char> verbs[] = {{'e', 'e'}, {'E', 'E'}, {'f', 'f'}, {'F', 'F'},
                                         {'g', 'g'}, {'G', 'G'}, {'v', 'g'}};
  // Covers the largest magnitudes, a tiny normal value, the smallest subnormal, a negative value,
  // zero and an ordinary value.
  const double values[] = {1e308, -1e308, 1e-300, 5e-324, -1.5, 0.0, 123456.789};
  for (int precision : {0, 17, 511, 512, 600, 703, 5000, 1000000}) {
    for (auto [verb, c_verb] : verbs) {
      for (double value : values) {
        // Above precision 5000 only two values are checked, which keeps the million-digit
        // conversions few.
        if (precision > 5000 && value != 1e308 && value != 5e-324) continue;
        std::string c_format = std::string("%.*") + c_verb;
        // snprintf with a null buffer returns the needed length; one extra byte holds the
        // terminator, and the resize to the actual written count drops it again.
        std::string want(std::snprintf(nullptr, 0, c_format.c_str(), precision, value) + 1, '\0');
        want.resize(std::snprintf(want.data(), want.size(), c_format.c_str(), precision, value));
        Value data(Record{{"P", Value(int64_t{precision})}, {"V", Value(value)}});
        // The precision reaches %.* through .P. The trailing "|" shows that nothing extra follows
        // the number.
        std::string text = std::string("{{printf \"%.*") + verb + "|\" .P .V}}";
        EXPECT_EQ(RenderText(text, data), want + "|") << verb << " " << precision << " " << value;
      }
    }
  }
}

// Adjacent separators produce an empty element, and empty input still gives one element (length
// 1). An empty separator splits into UTF-8 characters, so "при" yields three letters rather than
// six bytes.
TEST(PageFunctions, Split) {
  RunCases({
      {"{{range split \"a,b,,c\" \",\"}}[{{.}}]{{end}}", "[a][b][][c]"},
      {"{{len (split \"a,b,,c\" \",\")}}", "4"},
      {"{{len (split \"\" \",\")}}", "1"},
      {"{{index (split \"7|Основной склад\" \"|\") 1}}", "Основной склад"},
      {"{{split \"при\" \"\"}}", "[п р и]"},
  });
}

// The safe mark survives piping and storing in a variable; safe of a missing field prints nothing.
TEST(PageFunctions, Safe) {
  RunCases({
      {"{{safe \"<b>жирный</b>\"}}", "<b>жирный</b>"},
      {"{{\"<b>\" | safe}}", "<b>"},
      {"{{$h := safe \"<i>\"}}{{$h}}", "<i>"},
      {"{{safe .Missing}}", ""},
  });
}

// truncate counts characters: the six-letter word cut to 3 keeps three letters and appends "...",
// and a limit of 6 or more leaves it unchanged. A number is converted to text first, and a limit
// of 0 leaves only "...".
TEST(PageFunctions, Truncate) {
  RunCases({
      {"{{truncate .Word 3}}", "При..."},
      {"{{truncate .Word 6}}", "Привет"},
      {"{{truncate .Word 10}}", "Привет"},
      {"{{truncate .Missing 3}}", ""},
      {"{{truncate 12345 2}}", "12..."},
      {"{{truncate .Word 0}}", "..."},
  });
}

TEST(PageFunctions, CallerFunctionsJoinTheBuiltins) {
  TemplateFunctions functions = PageFunctions();
  // Reads the first argument's value with no count check, so the function relies on the template
  // passing one argument.
  functions["upper"] = [](TemplateArgs args) -> Result<TemplateValue> {
    return TemplateValue(Value(ToText(args[0].value) + "!"));
  };
  // An empty map passed as the function set leaves dict undefined, and the render reports it by
  // name.
  EXPECT_EQ(RenderText("{{upper .Word}} {{eq 1 1}}", Data(), functions), "Привет! true");
  EXPECT_EQ(RenderText("{{dict}}", Value(), {}), "ERROR: шаблон t, строка 1: функция \"dict\" не определена");
}

}  // namespace
}  // namespace vorn
