/*
 * Tests how the template engine runs templates: most cases go through RunCases, which renders each
 * template source against a fresh Data() record and compares the output, or an error text, with
 * the expected string. The record holds one field of each kind the engine handles: integers,
 * reals, booleans, empty text, a null value, empty and non-empty lists, a list of records, nested
 * records and a record whose keys were inserted out of order. Named templates, block overrides,
 * recursion and concurrent rendering call ParseTemplates and Render directly, so they can check
 * the parse result before rendering.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "render_helper.h"

namespace vorn {
namespace {

using test::RenderText;

// Builds the record anew on each call. "Map" gets "b" before "a", yet the cases expect key order
// on output ("map[a:1 b:2]" and "a1b2" in range), so the record's own ordering is what is being
// checked.
Value Data() {
  Record rows_first{{"Наименование", Value("Стол")}, {"Цена", Value(int64_t{10})}};
  Record rows_second{{"Наименование", Value("Стул")}, {"Цена", Value(2.5)}};
  // Several expected outputs are computed from these values; for example Count 3 through ".Count |
  // add 2 | multiply 10" becomes add 2 3 = 5, then multiply 10 5 = 50, since a piped value becomes
  // the last argument.
  return Value(Record{
      {"Title", Value("Список")},
      {"Count", Value(int64_t{3})},
      {"Zero", Value(int64_t{0})},
      {"Real", Value(1234.5)},
      {"Big", Value(1000000.0)},
      {"Flag", Value(true)},
      {"Empty", Value("")},
      {"Nothing", Value()},
      {"Names", Value(ValueList{Value("a"), Value("b"), Value("c")})},
      {"NoNames", Value(ValueList{})},
      {"Rows", Value::RecordList({rows_first, rows_second})},
      {"Inner", Value(Record{{"Deep", Value(Record{{"X", Value("глубоко")}})}})},
      {"Map", Value(Record{{"b", Value(int64_t{2})}, {"a", Value(int64_t{1})}})},
  });
}

void RunCases(std::initializer_list<test::RenderCase> cases) { test::ExpectRenders(cases, Data()); }

// Missing fields, fields of missing fields and the null value all print as empty text. The real
// 1000000.0 prints in exponent form as 1e+06. The literal forms 0x1F, 'a' and 1_000 print as 31,
// 97 and 1000.
TEST(TemplateExec, InterpolationAndFields) {
  RunCases({
      {"plain text", "plain text"},
      {"{{.Title}}", "Список"},
      {"<b>{{.Count}}</b>", "<b>3</b>"},
      {"{{.Real}} {{.Big}} {{.Flag}}", "1234.5 1e+06 true"},
      {"{{.Inner.Deep.X}}", "глубоко"},
      {"[{{.Missing}}][{{.Nothing}}][{{.Missing.Deeper}}]", "[][][]"},
      {"{{.Names}}", "[a b c]"},
      {"{{.Map}}", "map[a:1 b:2]"},
      {"{{with .Inner}}{{.Deep.X}}{{end}}", "глубоко"},
      {"{{(.Inner).Deep.X}}", "глубоко"},
      {"{{$.Title}}", "Список"},
      {"{{\"lit\"}} {{`raw\\n`}} {{42}} {{-7}} {{1.5}} {{0x1F}} {{'a'}} {{true}} {{1_000}}", "lit raw\\n 42 -7 1.5 31 97 true 1000"},
  });
}

// Zero, empty text, null, an empty list and a missing field all count as false. "and" and "or"
// return the deciding argument itself rather than a boolean: "or .Zero .Empty" yields the empty
// text, which is why the expected output has two adjacent spaces.
TEST(TemplateExec, Conditions) {
  RunCases({
      {"{{if .Flag}}yes{{end}}", "yes"},
      {"{{if .Zero}}yes{{else}}no{{end}}", "no"},
      {"{{if .Empty}}a{{else if .Nothing}}b{{else if .Count}}c{{else}}d{{end}}", "c"},
      {"{{if .NoNames}}a{{else}}b{{end}}", "b"},
      {"{{if .Missing}}a{{else}}b{{end}}", "b"},
      {"{{with .Missing}}a{{else}}b{{end}}", "b"},
      {"{{with .Empty}}a{{else with .Title}}{{.}}{{end}}", "Список"},
      {"{{if and .Flag .Count}}y{{end}}{{if or .Zero .Empty}}n{{end}}", "y"},
      {"{{and .Count .Title}} {{or .Zero .Empty}} {{or .Zero .Title}}", "Список  Список"},
      {"{{if not .Zero}}y{{end}}", "y"},
  });
}

// .Title.X asks for a field of a text and would fail, so both renders succeed only if evaluation
// stops at the first argument that decides the result.
TEST(TemplateExec, AndOrStopAtTheDecidingArgument) {
  // The second argument would fail (a field of a text); it is never evaluated.
  EXPECT_EQ(RenderText("{{if and .Zero .Title.X}}a{{else}}b{{end}}", Data()), "b");
  EXPECT_EQ(RenderText("{{if or .Flag .Title.X}}a{{end}}", Data()), "a");
}

// With two variables the first is the index, or the key when ranging over a record. "range 3"
// counts 0, 1, 2. The else branch runs for both an empty list and a missing field, and $ still
// reaches the root data inside the loop.
TEST(TemplateExec, Range) {
  RunCases({
      {"{{range .Names}}[{{.}}]{{end}}", "[a][b][c]"},
      {"{{range $i, $n := .Names}}{{$i}}={{$n}};{{end}}", "0=a;1=b;2=c;"},
      {"{{range $n := .Names}}{{$n}}{{end}}", "abc"},
      {"{{range .NoNames}}x{{else}}пусто{{end}}", "пусто"},
      {"{{range .Missing}}x{{else}}нет{{end}}", "нет"},
      {"{{range .Rows}}{{.Наименование}}:{{.Цена}} {{end}}", "Стол:10 Стул:2.5 "},
      {"{{range $k, $v := .Map}}{{$k}}{{$v}}{{end}}", "a1b2"},
      {"{{range 3}}{{.}}{{end}}", "012"},
      {"{{range .Names}}{{if eq . \"b\"}}{{break}}{{end}}{{.}}{{end}}", "a"},
      {"{{range .Names}}{{if eq . \"b\"}}{{continue}}{{end}}{{.}}{{end}}", "ac"},
      {"{{range .Rows}}{{$.Title}}/{{.Цена}} {{end}}", "Список/10 Список/2.5 "},
  });
}

// "=" writes to the existing variable even from inside range, so the last element "c" survives the
// loop. ":=" inside if declares a new variable that lasts only until that block's end, giving
// "inout".
TEST(TemplateExec, Variables) {
  RunCases({
      {"{{$x := .Title}}{{$x}}", "Список"},
      {"{{$x := 1}}{{$x = 2}}{{$x}}", "2"},
      {"{{$x := 0}}{{range .Names}}{{$x = .}}{{end}}{{$x}}", "c"},
      {"{{$x := \"out\"}}{{if .Flag}}{{$x := \"in\"}}{{$x}}{{end}}{{$x}}", "inout"},
      {"{{if $v := .Title}}{{$v}}{{end}}", "Список"},
      {"{{with $v := .Inner}}{{$v.Deep.X}}{{end}}", "глубоко"},
  });
}

// Values built during the render (function results, loop counters) and values inside
// them stay valid in variables, dots and arguments after the action, loop or block that
// made them has ended.
TEST(TemplateExec, BuiltValuesOutliveTheirScope) {
  // In each case a value is made inside an action, loop or with block and then read after that
  // scope has closed. In the safe case, index with no keys hands the value back but the expected
  // output shows it escaped, while the bare (safe "<i>") stays raw.
  RunCases({
      {"{{$x := \"\"}}{{range $e := split \"раз,два\" \",\"}}{{$x = $e}}{{end}}{{$x}}", "два"},
      {"{{$x := \"\"}}{{range split \"раз,два\" \",\"}}{{$x = .}}{{end}}{{$x}}", "два"},
      {"{{$v := 0}}{{with dict \"k\" (split \"p,q\" \",\")}}{{$v = index .k 1}}{{end}}{{$v}}", "q"},
      {"{{$v := 0}}{{with dict \"k\" (dict \"d\" \"глубоко\")}}{{$v = .k.d}}{{end}}{{$v}}", "глубоко"},
      {"{{$last := 9}}{{range $i := 3}}{{$last = $i}}{{end}}{{$last}}", "2"},
      {"{{$k := \"\"}}{{range $key, $e := dict \"a\" 1 \"b\" 2}}{{$k = $key}}{{end}}{{$k}}", "b"},
      {"{{$s := \"\"}}{{with print \"abc\"}}{{$s = .}}{{end}}{{$s}}", "abc"},
      {"{{$l := 0}}{{if true}}{{$l = split \"a,b,c\" \",\"}}{{end}}{{index $l 2}}{{len $l}}", "c3"},
      {"{{index (split \"a,b\" \",\") 1}} {{(dict \"a\" \"x\").a}} {{len (index (dict \"l\" (split \"1,2\" \",\")) \"l\")}}", "b x 2"},
      {"{{$e := index (split \"a,b\" \",\") 0}}{{$f := $e}}{{$e = \"c\"}}{{$f}}{{$e}}", "ac"},
      {"{{define \"inner\"}}{{.k}}{{$x := .k}}{{$x}}{{end}}{{template \"inner\" dict \"k\" (print \"v\")}}", "vv"},
      {"{{$p := 0}}{{range .Rows}}{{$p = or .Missing .Цена}}{{end}}{{$p}}", "2.5"},
      {"{{index (safe \"<b>\")}} {{(safe \"<i>\")}} {{.Title | index}}", "&lt;b&gt; <i> Список"},
      {"{{$r := \"\"}}{{range $i, $row := .Rows}}{{$r = index $row \"Наименование\"}}{{end}}{{$r}}", "Стул"},
  });
}

// "len .Title" expects 12 for a word of six Cyrillic letters, so len counts UTF-8 bytes. "print"
// puts a space only between two operands that are both non-text ("1 2a3"). "eq" with several
// arguments is true when the first matches any of the rest, and it compares 3 with 3.0 as equal.
TEST(TemplateExec, PipelinesAndCalls) {
  RunCases({
      {"{{.Title | printf \"%s!\"}}", "Список!"},
      {"{{.Count | add 2 | multiply 10}}", "50"},
      {"{{printf \"%d-%s\" (add .Count 1) (index .Names 2)}}", "4-c"},
      {"{{len .Names}} {{len .Title}} {{len .Map}} {{len .Missing}}", "3 12 2 0"},
      {"{{index .Map \"b\"}} {{index .Inner \"Deep\" \"X\"}} {{index .Map \"zz\"}}", "2 глубоко "},
      {"{{print 1 2 \"a\" 3}} {{print .Nothing}}", "1 2a3 &lt;nil&gt;"},
      {"{{eq .Count 3}} {{eq .Count 3.0}} {{eq .Title \"x\" \"Список\"}} {{ne .Count 4}}", "true true true true"},
      {"{{lt 1 2}} {{le 2 2}} {{gt 1.5 2}} {{ge \"b\" \"a\"}}", "true true false true"},
      {"{{eq .Nothing nil}} {{eq .Missing .Nothing}} {{eq .Title nil}}", "true true false"},
  });
}

// A dash marker removes all adjacent whitespace, newlines included. "{{-3}}" has no space after
// the dash, so it is read as the number -3, not as a trim marker.
TEST(TemplateExec, TrimMarkersAndComments) {
  RunCases({
      {"a  {{- .Count -}}  b", "a3b"},
      {"a\n  {{- /* comment */ -}}\n  b", "ab"},
      {"a{{/* comment */}}b", "ab"},
      {"<ul>\n  {{- range .Names}}\n  <li>{{.}}</li>\n  {{- end}}\n</ul>", "<ul>\n  <li>a</li>\n  <li>b</li>\n  <li>c</li>\n</ul>"},
      {"{{-3}}", "-3"},
  });
}

// The set is named after its first file, and templates defined in the other files are reachable
// from it. The block both defines "footer" and runs it with .Title as dot. Render with a name runs
// only that template.
TEST(TemplateExec, NamedTemplates) {
  auto set = ParseTemplates({
      {"layout.html", "<main>{{template \"content\" .}}</main>{{block \"footer\" .Title}}[{{.}}]{{end}}"},
      {"content.html", "{{define \"content\"}}{{range .Names}}{{template \"item\" .}}{{end}}{{end}}"
                       "{{define \"item\"}}<i>{{.}}</i>{{end}}"},
  }, PageFunctions());
  ASSERT_TRUE(set) << set.error().message;
  EXPECT_EQ(set->Name(), "layout.html");
  EXPECT_TRUE(set->Has("item"));
  auto out = Render(*set, Data());
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(*out, "<main><i>a</i><i>b</i><i>c</i></main>[Список]");
  auto item = Render(*set, "item", Value("x"));
  ASSERT_TRUE(item);
  EXPECT_EQ(*item, "<i>x</i>");
}

// The define of "title" replaces the block's default body. "empty" is defined twice, and the
// expected "есть" shows that the whitespace-only body in "blank" does not replace the earlier
// non-empty one.
TEST(TemplateExec, LaterDefinitionReplacesBlockDefault) {
  auto set = ParseTemplates({
      {"page", "{{block \"title\" .}}по умолчанию{{end}}|{{template \"empty\"}}"},
      {"override", "{{define \"title\"}}заменено{{end}}{{define \"empty\"}}есть{{end}}"},
      {"blank", "{{define \"empty\"}}  {{end}}"},
  });
  ASSERT_TRUE(set) << set.error().message;
  EXPECT_EQ(*Render(*set, Value()), "заменено|есть");
}

// "node" prints the label and then recurses over Items inside with. A leaf's empty Items makes
// with false, so no parentheses are printed for leaves, which gives "ветка(листлист)".
TEST(TemplateExec, RecursiveTemplateWithDict) {
  Record leaf{{"Label", Value("лист")}, {"Items", Value(ValueList{})}};
  Record branch{{"Label", Value("ветка")}, {"Items", Value::RecordList({leaf, leaf})}};
  std::string text =
      "{{define \"node\"}}{{.Element.Label}}{{with .Element.Items}}({{range .}}"
      "{{template \"node\" dict \"Element\" . \"Depth\" 1}}{{end}}){{end}}{{end}}"
      "{{template \"node\" dict \"Element\" .}}";
  EXPECT_EQ(RenderText(text, Value(branch)), "ветка(листлист)");
}

// Four threads share one parsed set without locks and render it 500 times each. Every render also
// applies URL escaping inside href. Any failure or wrong output increments the atomic counter,
// which must stay at zero.
TEST(TemplateExec, TemplatesRenderConcurrently) {
  auto set = ParseTemplates({{"t", "{{range .Names}}<a href=\"/x/{{.}}\">{{.}}</a>{{end}}"}});
  ASSERT_TRUE(set);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        auto out = Render(*set, Data());
        if (!out || *out != "<a href=\"/x/a\">a</a><a href=\"/x/b\">b</a><a href=\"/x/c\">c</a>") ++wrong;
      }
    });
  }
  // Joining every thread before reading the counter ensures that all increments have finished.
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vorn
