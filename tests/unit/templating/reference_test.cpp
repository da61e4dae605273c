// The escaping of every place of a page compared with the reference engine of the same
// template language: reference_outputs.json holds a corpus of templates rendered with
// hostile values, and the output the reference engine gave for each (or that it refused
// the template). The file is written by tests/tools/template-reference (see there how to
// regenerate it); no reference engine is needed to run this test.
//
// Intended differences are marked in the file with their reason ("differs"): there the
// expected output comes from a reference template rewritten to what a browser reads. The
// few the reference cannot express are listed below.
#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "reference_cases.h"

namespace vorn {
namespace {

// The reference refuses every value inside a JavaScript template literal; we refuse values
// only inside a "${ }" substitution and write them escaped in the literal's own text (where
// a backtick, "$", "{" and "}" of the value become \u escapes). By context: the reference
// written in the template for the literal's backtick.
const std::map<std::string, std::string, std::less<>> kRenderedWhereTheReferenceRefuses = {
    {"ref-grave", "&grave;"},
    {"ref-DiacriticalGrave", "&DiacriticalGrave;"},
    {"ref-96-no-semicolon", "&#96"},
};

// A lone backslash as a CSS value is refused (the reference writes nothing for it).
const std::map<std::string, std::string, std::less<>> kOwnOutputs = {
    {"style-value/31", "<div style=\"color: ZgotmplZ\">x</div>"},
    {"style-element/31", "<style>p { color: ZgotmplZ }</style>"},
    {"style-end-longer-name/31", "<style>p:after { content: \"</stylex>\" } p { color: ZgotmplZ }</style>"},
    {"all-attributes/31", "<a href=\"%5c\" onclick=\"&#34;\\\\&#34;\" style=\"ZgotmplZ\" title=\"\\\">\\</a>"},
};

// The reference writes "+" as "&#43;" in HTML (against a character set no browser guesses
// any more); we write it as it is.
std::string WithPlainPlus(std::string text) {
  for (size_t at; (at = text.find("&#43;")) != std::string::npos;) text.replace(at, 5, "+");
  return text;
}

size_t Count(std::string_view text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(TemplateReference, EveryCaseRendersAsTheReferenceEngine) {
  auto cases = test::LoadReferenceCases(VORN_TEMPLATING_REFERENCE);
  ASSERT_TRUE(cases) << cases.error().message;
  ASSERT_GT(cases->size(), 2000u);
  size_t differences = 0;
  for (const auto& c : *cases) {
    auto [output, error] = test::RenderReferenceCase(c);
    if (auto refused = kRenderedWhereTheReferenceRefuses.find(c.context);
        refused != kRenderedWhereTheReferenceRefuses.end()) {
      ASSERT_TRUE(c.fails) << c.name;
      EXPECT_EQ(error, "") << c.name;
      EXPECT_EQ(output.find('`'), std::string::npos) << c.name << ": " << output;
      EXPECT_EQ(Count(output, refused->second), Count(c.source, refused->second)) << c.name << ": " << output;
      ++differences;
      continue;
    }
    if (auto own = kOwnOutputs.find(c.name); own != kOwnOutputs.end()) {
      EXPECT_EQ(output, own->second) << c.name;
      ++differences;
      continue;
    }
    if (!c.differs.empty()) ++differences;
    if (c.fails) {
      EXPECT_NE(error, "") << c.name << ": the reference refuses " << c.source << "\nwe wrote: " << output;
      continue;
    }
    std::string want = c.want;
    if (want.find("&#43;") != std::string::npos) {
      want = WithPlainPlus(want);
      ++differences;
    }
    EXPECT_EQ(error, "") << c.name << ": " << c.source;
    EXPECT_EQ(output, want) << c.name << ": " << c.source << "\nwith " << ToJson(c.data);
  }
  std::printf("%zu cases compared, %zu of them intended differences\n", cases->size(), differences);
}

}  // namespace
}  // namespace vorn
