#include <gtest/gtest.h>

#include "render_helper.h"

namespace vorn {
namespace {

using test::RenderText;

struct Case {
  const char* text;
  const char* want;
};

Value Data() {
  return Value(Record{{"Word", Value("Привет")}, {"Items", Value(ValueList{Value(int64_t{1}), Value(int64_t{2})})}});
}

void RunCases(std::initializer_list<Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(RenderText(c.text, Data()), c.want) << c.text;
}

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

TEST(PageFunctions, Fmt) {
  RunCases({
      {"{{fmt \"%s: %d шт. по %.2f\" .Word 3 10.5}}", "Привет: 3 шт. по 10.50"},
      {"{{fmt \"%05d|%-4s|%x|%v\" 42 \"ab\" 255 .Items}}", "00042|ab  |ff|[1 2]"},
  });
}

TEST(PageFunctions, Split) {
  RunCases({
      {"{{range split \"a,b,,c\" \",\"}}[{{.}}]{{end}}", "[a][b][][c]"},
      {"{{len (split \"a,b,,c\" \",\")}}", "4"},
      {"{{len (split \"\" \",\")}}", "1"},
      {"{{index (split \"7|Основной склад\" \"|\") 1}}", "Основной склад"},
      {"{{split \"при\" \"\"}}", "[п р и]"},
  });
}

TEST(PageFunctions, Safe) {
  RunCases({
      {"{{safe \"<b>жирный</b>\"}}", "<b>жирный</b>"},
      {"{{\"<b>\" | safe}}", "<b>"},
      {"{{$h := safe \"<i>\"}}{{$h}}", "<i>"},
      {"{{safe .Missing}}", ""},
  });
}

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
  functions["upper"] = [](TemplateArgs args) -> Result<TemplateValue> {
    return TemplateValue(Value(ToText(args[0].value) + "!"));
  };
  EXPECT_EQ(RenderText("{{upper .Word}} {{eq 1 1}}", Data(), functions), "Привет! true");
  EXPECT_EQ(RenderText("{{dict}}", Value(), {}), "ERROR: шаблон t, строка 1: функция \"dict\" не определена");
}

}  // namespace
}  // namespace vorn
