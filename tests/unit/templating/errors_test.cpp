/*
 * Tests the messages the template engine gives for bad templates. Parse and execution errors name
 * template t and the line, and the line count runs across multi-line comments, raw strings and
 * actions. Nesting is capped at 500 while parsing and at 1000 template levels while rendering, and
 * output stops at the error. An error in a defined template names its file and its definition.
 * test::ExpectRenders pairs template text with the expected output, optionally with data.
 * RenderOnSmallStack renders on a thread with a 2 MiB stack, so unbounded recursion during
 * rendering would crash rather than pass.
 */
#include <pthread.h>

#include <gtest/gtest.h>

#include "render_helper.h"

namespace vorn {
namespace {

TEST(TemplateErrors, ParseErrorsNameTheFileAndLine) {
  test::ExpectRenders({
      {"a\n{{.X", "ERROR: шаблон t, строка 2: незакрытое действие"},
      {"{{if .X}}a", "ERROR: шаблон t, строка 1: неожиданный конец текста: не хватает {{end}}"},
      {"a\nb\n{{end}}", "ERROR: шаблон t, строка 3: неожиданный {{end}}"},
      {"{{else}}", "ERROR: шаблон t, строка 1: неожиданный {{else}}"},
      {"{{nofunc 1}}", "ERROR: шаблон t, строка 1: функция \"nofunc\" не определена"},
      {"{{$x}}", "ERROR: шаблон t, строка 1: переменная $x не определена"},
      {"{{$x = 1}}", "ERROR: шаблон t, строка 1: переменная $x не определена"},
      {"{{if 1}}{{$y := 2}}{{end}}{{$y}}", "ERROR: шаблон t, строка 1: переменная $y не определена"},
      {"{{break}}", "ERROR: шаблон t, строка 1: {{break}} вне {{range}}"},
      {"{{/* open", "ERROR: шаблон t, строка 1: незакрытый комментарий"},
      {"{{/* c */ .X}}", "ERROR: шаблон t, строка 1: комментарий кончается раньше закрывающего \"}}\""},
      {"{{\"abc}}", "ERROR: шаблон t, строка 1: незакрытая строка в кавычках"},
      {"{{(.X}}", "ERROR: шаблон t, строка 1: незакрытая левая скобка"},
      {"{{.X)}}", "ERROR: шаблон t, строка 1: лишняя правая скобка"},
      {"{{.X | 3}}", "ERROR: шаблон t, строка 1: в звене 2 конвейера нет вызова функции"},
      {"{{if}}{{end}}", "ERROR: шаблон t, строка 1: нет значения в {{if}}"},
      {"{{template .X}}", "ERROR: шаблон t, строка 1: в {{template}} ожидалось имя шаблона в кавычках"},
      {"{{if 1}}{{define \"x\"}}{{end}}{{end}}", "ERROR: шаблон t, строка 1: {{define}} допустим только на верхнем уровне"},
      {"{{#}}", "ERROR: шаблон t, строка 1: недопустимый символ в действии: #"},
      {"{{12ab}}", "ERROR: шаблон t, строка 1: неверная запись числа: 12ab"},
      {"{{range .X}}{{else if .Y}}{{end}}", "ERROR: шаблон t, строка 1: {{else if}} недопустим в {{range}}"},
  });
}

TEST(TemplateErrors, ExecutionErrorsNameTheAction) {
  // Gives a string, an integer and a one-element list, so that wrong-type field access, iteration,
  // indexing and comparison can each be triggered.
  Value data(Record{{"Text", Value("abc")}, {"N", Value(int64_t{5})}, {"List", Value(ValueList{Value("a")})}});
  test::ExpectRenders({
      {"ok\n{{.Text.Field}}", "ERROR: шаблон t, строка 2: при выполнении <.Text.Field>: у значения типа string нет поля Field"},
      {"{{range .Text}}{{end}}", "ERROR: шаблон t, строка 1: при выполнении <.Text>: range не может перебрать значение типа string"},
      {"{{index .List 3}}", "ERROR: шаблон t, строка 1: при выполнении <index .List 3>: ошибка вызова index: индекс 3 вне диапазона"},
      {"{{index}}", "ERROR: шаблон t, строка 1: при выполнении <index>: ошибка вызова index: нужен хотя бы 1 аргумент"},
      {"{{.List | index}}", "[a]"},
      {"{{.Text | index 1}}", "ERROR: шаблон t, строка 1: при выполнении <.Text | index 1>: ошибка вызова index: значение типа int нельзя индексировать"},
      {"{{lt .Text .N}}", "ERROR: шаблон t, строка 1: при выполнении <lt .Text .N>: ошибка вызова lt: несравнимые типы: string и int"},
      {"{{.N 1}}", "ERROR: шаблон t, строка 1: при выполнении <.N 1>: .N не функция: ей нельзя передать аргументы"},
      {"{{template \"none\"}}", "ERROR: шаблон t, строка 1: шаблон \"none\" не определён"},
      {"{{define \"loop\"}}{{template \"loop\" .}}{{end}}{{template \"loop\"}}",
       "ERROR: шаблон t, строка 1 (loop): слишком глубокая вложенность шаблонов (больше 1000 уровней)"},
  }, data);
}

TEST(TemplateErrors, LinesCountAcrossCommentsStringsAndActions) {
  test::ExpectRenders({
      {"{{/* one\ntwo */}}\n{{`a\nb`}}\n{{if\n.X}}\n{{.X.Y.Z 1}}{{end}}",
       "ERROR: шаблон t, строка 7: при выполнении <.X.Y.Z 1>: .X.Y.Z не функция: ей нельзя передать аргументы"},
      {"{{- /* c */ -}}\n\n  {{.X | nofunc}}", "ERROR: шаблон t, строка 3: функция \"nofunc\" не определена"},
  }, Value(Record{{"X", Value(true)}}));
}

TEST(TemplateErrors, NestingIsBounded) {
  std::string ifs, ends, parens;
  // 600 nested ifs and 600 nested parentheses both exceed the 500 cap; the 100 below stay within
  // it and render normally.
  for (int i = 0; i < 600; ++i) {
    ifs += "{{if 1}}";
    ends += "{{end}}";
    parens += "(";
  }
  EXPECT_EQ(test::RenderText(ifs + "x" + ends), "ERROR: шаблон t, строка 1: слишком глубокая вложенность (больше 500)");
  EXPECT_EQ(test::RenderText("{{" + parens + "1" + std::string(600, ')') + "}}"),
            "ERROR: шаблон t, строка 1: слишком глубокая вложенность (больше 500)");
  std::string fine_ifs, fine_ends;
  for (int i = 0; i < 100; ++i) {
    fine_ifs += "{{if 1}}";
    fine_ends += "{{end}}";
  }
  EXPECT_EQ(test::RenderText(fine_ifs + "x" + fine_ends), "x");
}

// Renders `text` on a thread with a small stack (a quarter of the usual 8 MiB), so that a
// render going too deep would crash the test instead of passing by luck.
std::string RenderOnSmallStack(const std::string& text) {
  // pthread_create takes a plain function and a void*, so the text and the result travel in this
  // struct; the lambda has no captures and so converts to a function pointer.
  struct Job {
    const std::string* text;
    std::string result;
  } job{&text, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 2 << 20 bytes is 2 MiB.
  pthread_attr_setstacksize(&attr, 2 << 20);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    j->result = test::RenderText(*j->text);
    return nullptr;
  };
  EXPECT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  // The join keeps job alive until the thread has written its result.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return job.result;
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(TemplateErrors, NestingOfEveryKindIsBoundedWhileRendering) {
  const std::string too_deep = "ERROR: шаблон t, строка 1 (r): слишком глубокая вложенность шаблонов (больше 1000 уровней)";
  // At 1, 150 and 450 nested blocks per call, a self-calling template must still stop at the
  // 1000-level cap rather than overflow the small stack.
  for (int ifs : {1, 150, 450}) {
    // A template calling itself inside many nested blocks.
    std::string blocks = "{{define \"r\"}}" + Repeat("{{if 1}}", ifs) + "{{template \"r\" .}}" +
                         Repeat("{{end}}", ifs) + "{{end}}{{template \"r\" .}}";
    EXPECT_EQ(RenderOnSmallStack(blocks), too_deep) << ifs;
    // range and with come in pairs, ifs / 2 + 1 of them: 450 gives 226 pairs, or 452 nested
    // blocks.
    std::string ranges = "{{define \"r\"}}" + Repeat("{{range 1}}{{with 1}}", ifs / 2 + 1) +
                         "{{template \"r\" .}}" + Repeat("{{end}}{{end}}", ifs / 2 + 1) + "{{end}}{{template \"r\" .}}";
    EXPECT_EQ(RenderOnSmallStack(ranges), too_deep) << ifs;
    // Here the nesting lies inside the if's pipeline, as parenthesised or calls.
    std::string pipes = "{{define \"r\"}}{{if " + Repeat("(or ", ifs) + "1" + std::string(ifs, ')') +
                        "}}{{template \"r\" .}}{{end}}{{end}}{{template \"r\" .}}";
    EXPECT_EQ(RenderOnSmallStack(pipes), too_deep) << ifs;
  }
  // Deep but finite nesting still renders.
  std::string finite = "{{define \"r\"}}{{if lt . 4}}" + Repeat("{{if 1}}", 150) + "{{template \"r\" (add . 1)}}" +
                       Repeat("{{end}}", 150) + "{{end}}.{{end}}{{template \"r\" 0}}";
  EXPECT_EQ(RenderOnSmallStack(finite), ".....");
}

TEST(TemplateErrors, OutputStopsWhereTheErrorStood) {
  auto set = ParseTemplates({{"page", "<p>до</p>{{.A.B}}<p>после</p>"}});
  ASSERT_TRUE(set);
  std::string out;
  auto status = RenderInto(out, *set, "page", Value(Record{{"A", Value(int64_t{1})}}));
  EXPECT_FALSE(status);
  // Text before the failing action stays in the output, and nothing after it is written.
  EXPECT_EQ(out, "<p>до</p>");
}

TEST(TemplateErrors, ErrorInsideDefinedTemplateNamesIt) {
  auto set = ParseTemplates({{"layout.html", "{{template \"content\" .}}"},
                             {"form.html", "\n{{define \"content\"}}\n{{.X.Y}}{{end}}"}});
  ASSERT_TRUE(set);
  auto out = Render(*set, Value(Record{{"X", Value(true)}}));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message,
            "шаблон form.html, строка 3 (content): при выполнении <.X.Y>: у значения типа bool нет поля Y");
}

}  // namespace
}  // namespace vorn
