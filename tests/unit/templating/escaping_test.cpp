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

}  // namespace
}  // namespace vorn
