#include <gtest/gtest.h>

#include "render_helper.h"

namespace vorn {
namespace {

using test::RenderText;

const char* kNasty = "<a href='x'>\"Tom & Jerry\"</a>";

TEST(TemplateEscaping, TextAndAttributeValues) {
  Value data(Record{{"V", Value(kNasty)}});
  EXPECT_EQ(RenderText("<p>{{.V}}</p>", data),
            "<p>&lt;a href=&#39;x&#39;&gt;&#34;Tom &amp; Jerry&#34;&lt;/a&gt;</p>");
  EXPECT_EQ(RenderText("<input value=\"{{.V}}\" title='{{.V}}'>", data),
            "<input value=\"&lt;a href=&#39;x&#39;&gt;&#34;Tom &amp; Jerry&#34;&lt;/a&gt;\" "
            "title='&lt;a href=&#39;x&#39;&gt;&#34;Tom &amp; Jerry&#34;&lt;/a&gt;'>");
  EXPECT_EQ(RenderText("<textarea>{{.V}}</textarea>", data),
            "<textarea>&lt;a href=&#39;x&#39;&gt;&#34;Tom &amp; Jerry&#34;&lt;/a&gt;</textarea>");
}

TEST(TemplateEscaping, ResultsOfFunctionsAreEscapedToo) {
  Value data(Record{{"V", Value("<i>")}});
  EXPECT_EQ(RenderText("{{printf \"%s&\" .V}}", data), "&lt;i&gt;&amp;");
  EXPECT_EQ(RenderText("{{index (dict \"k\" .V) \"k\"}}", data), "&lt;i&gt;");
  EXPECT_EQ(RenderText("{{truncate .V 1}}", data), "&lt;...");
}

TEST(TemplateEscaping, SafeHtmlIsInsertedAsIs) {
  Value data(Record{{"Raw", Value("<table><tr><td>1</td></tr></table>")}});
  EXPECT_EQ(RenderText("<div>{{safe .Raw}}</div>", data), "<div><table><tr><td>1</td></tr></table></div>");
  EXPECT_EQ(RenderText("<div>{{.Raw}}</div>", data),
            "<div>&lt;table&gt;&lt;tr&gt;&lt;td&gt;1&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;</div>");
}

TEST(TemplateEscaping, DependsOnThePlaceInThePage) {
  Value data(Record{
      {"V", Value("a'b\"c<d>&")},
      {"Spaced", Value("a b=c")},
      {"Js", Value("javascript:alert(1)")},
      {"Http", Value("https://пример.рф/a b?q=1")},
      {"Name", Value("Товары")},
      {"Amp", Value("a&b=c")},
      {"Break", Value("x'); alert(1); ('")},
      {"N", Value(int64_t{12})},
      {"Expr", Value("expression(alert(1))")},
      {"Semi", Value("red;background:blue")},
      {"Color", Value("#065f46")},
      {"Html", Value("<b>&amp;</b>")},
      {"List", Value(ValueList{Value(int64_t{1}), Value("два")})},
  });
  test::ExpectRenders({
      // unquoted attribute values also escape blanks and "="
      {"<input value={{.Spaced}}>", "<input value=a&#32;b&#61;c>"},
      // URLs: dangerous schemes are replaced, the rest percent-encoded as needed
      {"<a href=\"{{.Js}}\">", "<a href=\"#ZgotmplZ\">"},
      {"<a href='{{.Http}}'>", "<a href='https://%d0%bf%d1%80%d0%b8%d0%bc%d0%b5%d1%80.%d1%80%d1%84/a%20b?q=1'>"},
      {"<a href=\"/list/{{.Name}}\">", "<a href=\"/list/%d0%a2%d0%be%d0%b2%d0%b0%d1%80%d1%8b\">"},
      {"<a href=\"/form/x?base={{.Amp}}&amp;id={{.N}}\">", "<a href=\"/form/x?base=a%26b%3dc&amp;id=12\">"},
      {"<img src=\"{{.Js}}\" data-url=\"{{.Js}}\" data-title=\"{{.Js}}\">",
       "<img src=\"#ZgotmplZ\" data-url=\"#ZgotmplZ\" data-title=\"javascript:alert(1)\">"},
      // scripts: values become literals, strings are escaped inside string literals
      {"<script>var v = {{.V}}; var n={{.N}}; var l = {{.List}}; var m = {{.Missing}};</script>",
       "<script>var v = \"a'b\\\"c\\u003cd\\u003e\\u0026\"; var n= 12 ; var l = [1,\"два\"]; var m =  null ;</script>"},
      {"<script>var s = \"{{.V}}\", t = '{{.Break}}';</script>",
       "<script>var s = \"a\\u0027b\\u0022c\\u003cd\\u003e\\u0026\", t = 'x\\u0027); alert(1); (\\u0027';</script>"},
      {"<button onclick=\"executeAction('{{.Break}}', 'POST')\">",
       "<button onclick=\"executeAction('x\\u0027); alert(1); (\\u0027', 'POST')\">"},
      {"<script>var r = /'/; var d = 4 / 2; var s = '{{.V}}';</script>",
       "<script>var r = /'/; var d = 4 / 2; var s = 'a\\u0027b\\u0022c\\u003cd\\u003e\\u0026';</script>"},
      {"<script>var t = `${a} {{.Amp}}`;</script>", "<script>var t = `${a} a\\u0026b=c`;</script>"},
      {"<script>var a = 1;</script><p>{{.V}}</p>", "<script>var a = 1;</script><p>a&#39;b&#34;c&lt;d&gt;&amp;</p>"},
      // styles: only plain values pass
      {"<div style=\"left: {{.N}}px; color: {{.Color}}\">", "<div style=\"left: 12px; color: #065f46\">"},
      {"<div style=\"width: {{.Expr}}\"></div><p style='{{.Semi}}'>",
       "<div style=\"width: ZgotmplZ\"></div><p style='ZgotmplZ'>"},
      {"<div style=\"background: url({{.Js}})\">", "<div style=\"background: url(#ZgotmplZ)\">"},
      {"<style>p { font-family: \"{{.V}}\" }</style>",
       "<style>p { font-family: \"a\\27 b\\22 c\\3c d\\3e\\26 \" }</style>"},
      // comments print nothing
      {"<!-- {{.V}} --><script>// {{.V}}\n/* {{.V}} */</script>", "<!--  --><script>// \n/*  */</script>"},
      // where an attribute name stands only a plain name is accepted
      {"<input {{.Name}}><input {{\"checked\"}}><input {{\"onclick\"}}>", "<input ZgotmplZ><input checked><input ZgotmplZ>"},
      // trusted HTML stays unescaped only in text
      {"<p title=\"{{safe .Html}}\">{{safe .Html}}</p>", "<p title=\"&lt;b&gt;&amp;&lt;/b&gt;\"><b>&amp;</b></p>"},
      {"<div>{{safe \"<script>\"}}{{.V}}</div>", "<div><script>a&#39;b&#34;c&lt;d&gt;&amp;</div>"},
      {"<textarea>{{.Html}}</textarea><title>{{.V}}</title>",
       "<textarea>&lt;b&gt;&amp;amp;&lt;/b&gt;</textarea><title>a&#39;b&#34;c&lt;d&gt;&amp;</title>"},
      {"<div data-logic=\"{{.Break}}\">", "<div data-logic=\"x&#39;); alert(1); (&#39;\">"},
  }, data);
}

// What the comparison corpus cannot show, since the context there comes from one text:
// end tags, comments and template literals split between texts, branches and values.
TEST(TemplateEscaping, PlacesSplitBetweenTextsBranchesAndValues) {
  Value data(Record{{"V", Value("<x>")}, {"Js", Value("javascript:alert(1)")}, {"Blank", Value(" x")},
                    {"Ipt", Value("ipt")}, {"K", Value("nclick")}, {"T", Value(true)}});
  test::ExpectRenders({
      // an end tag whose separator comes after a branch still ends the script
      {"<script>a = 1</script{{if .T}} {{end}}><a href=\"{{.Js}}\">", "<script>a = 1</script ><a href=\"#ZgotmplZ\">"},
      {"<title>a</ti{{if .T}}tle>{{end}}<a href=\"{{.Js}}\">", "<title>a</title><a href=\"#ZgotmplZ\">"},
      // a value may continue an end tag's name but never complete the tag
      {"<script>var s = '</scr{{.Ipt}}';</script>", "<script>var s = '</script';</script>"},
      {"<script>var s = '</script{{.Blank}}';</script>",
       "ERROR: шаблон t, строка 1: при выполнении <.Blank>: значение завершило бы закрывающий тег </script>"},
      {"<title></title{{.Blank}}</title>",
       "ERROR: шаблон t, строка 1: при выполнении <.Blank>: значение завершило бы закрывающий тег </title>"},
      // a "<" before a value that does not continue an end tag is harmless in a script
      {"<script>var b = 1<{{.T}};</script>", "<script>var b = 1< true ;</script>"},
      // template literals: values in the literal's text, never in a substitution
      {"<script>var t = `a{{.V}}${ b }{{.V}}`;</script>", "<script>var t = `a\\u003cx\\u003e${ b }\\u003cx\\u003e`;</script>"},
      {"<script>var t = `${ {{.V}} }`;</script>",
       "ERROR: шаблон t, строка 1: при выполнении <.V>: значение внутри подстановки ${ } шаблонной строки JavaScript недопустимо"},
      {"<script>var t = `${ {a: \"}\"} }`; var u = `${ '{{.V}}' }`;</script>",
       "ERROR: шаблон t, строка 1: при выполнении <.V>: значение внутри подстановки ${ } шаблонной строки JavaScript недопустимо"},
      // substitutions nested deeper than two are not followed: no value until the script ends
      {"<script>var t = `${ `${ `${ x }` }` }`; var u = {{.V}};</script>{{.V}}",
       "ERROR: шаблон t, строка 1: при выполнении <.V>: значение внутри подстановки ${ } шаблонной строки JavaScript недопустимо"},
      {"<script>var t = `${ `${ `${ x }` }` }`;</script>{{.V}}", "<script>var t = `${ `${ `${ x }` }` }`;</script>&lt;x&gt;"},
      {"<script>var t = `${ {b: `${ {c: 1}.c }`}.b }`; var u = {{.V}};</script>",
       "<script>var t = `${ {b: `${ {c: 1}.c }`}.b }`; var u = \"\\u003cx\\u003e\";</script>"},
      // a value continuing a tag or attribute name is refused
      {"<input o{{.K}}=\"{{.Js}}\"><s{{.Ipt}}>", "<input oZgotmplZ=\"javascript:alert(1)\"><sZgotmplZ>"},
      {"<input {{\"o\"}}{{.K}}=1><input data-{{.K}}=1>", "<input oZgotmplZ=1><input data-ZgotmplZ=1>"},
      // a comment closed by a branch's text; a "<" before a branch
      {"<!--{{if .T}}->{{end}}{{.V}}", "<!--->&lt;x&gt;"},
      {"<{{if .T}}img{{end}} src=x>", "&lt;img src=x>"},
  }, data);
}

TEST(TemplateEscaping, ContextFollowsIntoCalledTemplates) {
  auto set = ParseTemplates({{"page", "<a href=\"{{template \"url\" .}}\">{{template \"url\" .}}</a>"},
                             {"parts", "{{define \"url\"}}{{.}}{{end}}"}});
  ASSERT_TRUE(set);
  auto out = Render(*set, Value("javascript:x"));
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(*out, "<a href=\"#ZgotmplZ\">javascript:x</a>");
}

TEST(TemplateEscaping, SameTextReachedInDifferentPlaces) {
  // The text '"' of "q" opens a string literal in the script but is plain text in <p>.
  auto set = ParseTemplates({{"page", "<p>{{template \"q\" .}}</p><script>var a = {{template \"q\" .}}\";</script>"},
                             {"parts", "{{define \"q\"}}\"{{.}}{{end}}"}});
  ASSERT_TRUE(set);
  for (int i = 0; i < 3; ++i) {
    auto out = Render(*set, Value("<'>"));
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, "<p>\"&lt;&#39;&gt;</p><script>var a = \"\\u003c\\u0027\\u003e\";</script>");
  }
}

}  // namespace
}  // namespace vorn
