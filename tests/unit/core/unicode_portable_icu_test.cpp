// Our own Unicode tables and regular-expression engine (used by the Windows program) against
// ICU (used on Linux), over every code point and over the system's own patterns.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <random>
#include <stdexcept>

#include "core/unicode.h"
#include "core/unicode_portable.h"
#include "core/unicode_regex.h"

namespace vorn {
namespace {

// Both exhaustive loops include this value, so every code point from 0 up to it is compared.
constexpr char32_t kLastCodePoint = 0x10FFFF;
// Surrogates are not valid scalar values, so they are left out of the UTF-8 text built for the
// regex comparison.
bool Surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Compares six properties for each code point: upper case, lower case, letter, digit, number (any
// N general category) and white space.
TEST(PortableUnicode, PropertiesAndCaseMappingsEqualIcuForEveryCodePoint) {
  size_t differences = 0;
  for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
    auto c = static_cast<UChar32>(cp);
    bool number = (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
    bool same = portable::ToUpper(cp) == static_cast<char32_t>(u_toupper(c)) &&
                portable::ToLower(cp) == static_cast<char32_t>(u_tolower(c)) &&
                portable::IsLetter(cp) == static_cast<bool>(u_isalpha(c)) &&
                portable::IsDigit(cp) == static_cast<bool>(u_isdigit(c)) &&
                portable::IsNumber(cp) == number && portable::IsSpace(cp) == static_cast<bool>(u_isUWhiteSpace(c));
    // Only the first ten differing code points are reported one by one, so a broken table does not
    // flood the output; the total is still counted for the final check.
    if (!same && ++differences <= 10) ADD_FAILURE() << "code point U+" << std::hex << static_cast<uint32_t>(cp);
  }
  EXPECT_EQ(differences, 0u);
}

// Replacement callback that writes each match and its groups as "<whole|g1|>", so the output shows
// both where matches fell and what each group captured; an unmatched group shows as empty, as in
// "<б||>".
std::string MarkGroups(const std::vector<std::string>& groups) {
  std::string out = "<";
  for (const std::string& group : groups) out += group + "|";
  return out + ">";
}

// Both engines over the same subject and pattern must give the same text.
void ExpectSameReplacement(std::string_view subject, std::string_view pattern) {
  // The unqualified RegexReplaceAll is the reference that portable::RegexReplaceAll is held to.
  std::string icu = RegexReplaceAll(subject, pattern, MarkGroups);
  std::string ours = portable::RegexReplaceAll(subject, pattern, MarkGroups);
  EXPECT_EQ(ours, icu) << "pattern " << pattern << " subject " << subject;
}

// Each class pattern runs once over a single text holding every non-surrogate code point in order,
// so any code point classified differently changes the marked output and the two strings differ.
TEST(PortableUnicode, RegexClassesEqualIcuForEveryCodePoint) {
  std::string all;
  for (char32_t cp = 0; cp <= kLastCodePoint; ++cp)
    if (!Surrogate(cp)) AppendUtf8(all, cp);
  for (std::string_view pattern : {R"(\s)", R"(\p{L})", R"(\p{N})", R"([\p{L}\p{N}_.])", R"([^)])"})
    ExpectSameReplacement(all, pattern);
}

// The patterns of the print-template translation.
constexpr std::string_view kPatterns[] = {
    R"(\{\{\s*ЦИКЛ ПО\s+([\p{L}\p{N}_]+)\s+КАК\s+([\p{L}\p{N}_]+)\s*\}\})",
    R"(\{\{\s*ЕСЛИ\s+([\p{L}\p{N}_.]+)\s*\}\})",
    R"(\{\{\s*КОНЕЦ\s*\}\})",
    R"(\{\{\s*([\p{L}\p{N}_.]+)\s*\}\})",
    R"(\{\{\s*ФОРМАТ\(([^)]+)\)\s*\}\})",
    R"(\{\{\s*ПРОПИСЬ\(([^)]+)\)\s*\}\})",
    R"(\{\{\s*ВЕРХНИЙ_РЕГИСТР\(([^)]+)\)\s*\}\})",
    R"(\{\{\s*НИЖНИЙ_РЕГИСТР\(([^)]+)\)\s*\}\})",
};

TEST(PortableUnicode, TemplatePatternsMatchLikeIcu) {
  const std::string_view subjects[] = {
      "",
      "<p>{{ ЦИКЛ ПО Товары КАК Строка }}{{Строка.Номенклатура}}{{ КОНЕЦ }}</p>",
      "{{ЕСЛИ Шапка.Контрагент.ИНН}}ИНН {{Шапка.Контрагент.ИНН}}{{КОНЕЦ}}",
      "{{ ФОРМАТ(Шапка.Сумма) }} {{ПРОПИСЬ(Сумма)}} {{ВЕРХНИЙ_РЕГИСТР(a b)}}{{НИЖНИЙ_РЕГИСТР()}}",
      "{{{{ Номер }}}} {{ Номер } } {{ Но мер }} {{\u00A0Номер\u2003}} {{\tДата\n}}",
      "{{ ЦИКЛ ПО  Товары  КАК  }} {{ЦИКЛ ПО Товары КАК Строка}} {{ЦИКЛ ПОТовары КАК С}}",
      "{{ ٣٤_x٣ }} {{ Ⅻ }} {{ ½ }} {{ 𝐀𝐁 }} {{ 中文 }} {{ a\xff b }} {{\xd0}}",
  };
  // Every pattern is tried on every subject; the subjects cover empty text, stray or doubled
  // braces, non-breaking and em spaces, digits and numbers from other scripts, characters outside
  // the BMP and invalid UTF-8.
  for (std::string_view pattern : kPatterns)
    for (std::string_view subject : subjects) ExpectSameReplacement(subject, pattern);
}

TEST(PortableUnicode, TemplatePatternsMatchLikeIcuOnRandomText) {
  const std::string_view pieces[] = {"{{", "}}", "{", "}", " ", "\t", "\u00A0", "\u3000", "ЦИКЛ ПО", "КАК",
                                     "ЕСЛИ", "КОНЕЦ", "ФОРМАТ(", "ПРОПИСЬ(", "(", ")", "Товары", "x", "_",
                                     ".", "7", "٣", "½", "ǅ", "\xff", "\n", "𝐀"};
  // A fixed seed keeps the random subjects the same on every run, so a failure can be reproduced.
  std::mt19937 random(20251215);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1), length(0, 24);
  for (int round = 0; round < 1000; ++round) {
    std::string subject;
    for (size_t n = length(random); n > 0; --n) subject += pieces[piece(random)];
    for (std::string_view pattern : kPatterns) ExpectSameReplacement(subject, pattern);
    // Stops after the first round with a failure, so one discrepancy is not reported again in the
    // remaining rounds.
    if (HasFailure()) return;
  }
}

// The portable engine must throw std::logic_error for alternation, unbalanced parentheses or
// brackets, empty and range classes, counted and lazy repetition, the dot, \d, unsupported
// property names and a trailing backslash, instead of silently matching.
TEST(PortableUnicode, RegexRefusesWhatItDoesNotUnderstand) {
  for (std::string_view pattern : {"a|b", "(a", "a)", "[a", "[]", "[a-z]", "a{2}", "a+?", ".", R"(\d)", R"(\p{Lu})", "\\"}) {
    EXPECT_THROW(portable::RegexReplaceAll("abc", pattern, MarkGroups), std::logic_error) << pattern;
  }
}

// The expected texts pin down greedy matching with backtracking: in "(а+)(а)" on four а the first
// group takes three and gives the last one back to the second, and in "(\s*x)*y" the repeated
// group keeps only its last iteration, " x".
TEST(PortableUnicode, RegexGroupsAndRepetition) {
  struct Case {
    std::string_view pattern, subject, expected;
  } cases[] = {
      {"(а)?б", "б аб", "<б||> <аб|а|>"},
      {"(а+)(а)", "аааа", "<аааа|ааа|а|>"},
      {R"((\s*x)*y)", "x xy", "<x xy| x|>"},
      {"[^)]+", "a)b", "<a|>)<b|>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(portable::RegexReplaceAll(c.subject, c.pattern, MarkGroups), c.expected) << c.pattern;
    ExpectSameReplacement(c.subject, c.pattern);
  }
}

}  // namespace
}  // namespace vorn
