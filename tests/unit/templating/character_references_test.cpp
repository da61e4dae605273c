#include <gtest/gtest.h>

#include "templating/character_references.h"

namespace vorn::tmpl {
namespace {

TEST(CharacterReferences, AttributeValuesAreDecodedAsTheBrowserDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"a&quot;b&#34;c&#x22;d", "a\"b\"c\"d"},
      // legacy names without ";", any letter case the table has, numbers without ";"
      {"&quot x &QUOT; &QUOT &amp &AMP; &lt &GT", "\" x \" \" & & < >"},
      {"&#34&#x22&#X22&#39&#96", "\"\"\"'`"},
      {"&grave;&DiacriticalGrave;&apos;&lpar;&rpar;&colon;&NewLine;&Tab;", "``'():\n\t"},
      // names the standard lists only with ";" stay text without it
      {"&apos &grave &colon", "&apos &grave &colon"},
      // the longest listed name wins ("&notin;" is one sign, "&not;in" a sign and "in"); a
      // legacy name is decoded before a blank but stays text before a letter
      {"&notin; &not;in &not in &notit;", "\xE2\x88\x89 \xC2\xACin \xC2\xAC in &notit;"},
      // in attributes a legacy name followed by "=" or a letter or digit stays text
      {"?a=1&amp=2&quotx&quot;x", "?a=1&amp=2&quotx\"x"},
      // numbers of any length; out of range, zero and surrogates give U+FFFD
      {"&#0000000000000000000000034;&#x00000000000000027;", "\"'"},
      {"&#99999999999999999999;&#0;&#xD800;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // the C1 range means Windows-1252
      {"&#x80;&#150;", "\xE2\x82\xAC\xE2\x80\x93"},
      // not references at all
      {"& &; &# &#x &#xg &#; &zzz; a&", "& &; &# &#x &#xg &#; &zzz; a&"},
      // two code points for one name
      {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},
  };
  for (auto [raw, decoded] : cases) EXPECT_EQ(DecodeAttributeValue(raw), decoded) << raw;
}

TEST(CharacterReferences, TheTableIsTheStandardOne) {
  auto table = NamedReferences();
  EXPECT_EQ(table.size(), 2231u);
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](auto& a, auto& b) { return a.name < b.name; }));
}

}  // namespace
}  // namespace vorn::tmpl
