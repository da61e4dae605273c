/*
 * Tests the parser core, both directly and through ParseInto. It covers which top-level skips
 * print a warning and how the coloured warning line looks. It also covers the token cursor
 * (ExpectPeek, PeekOnSameLine, CurError, PeekError, Consumed), upper-casing of the current token,
 * dispatch of unknown member rules, and the stack that nests layout containers. Warning rebuilds
 * the part of a warning line after the timestamp so tests can search for it.
 */
#include "dsl/parser.h"

#include <gtest/gtest.h>

#include "dsl/rule_table.h"
#include "parse_helpers.h"
#include "support/metadata_builders.h"

namespace vorn::dsl {
namespace {

using test::Count;
using test::ParseInto;
using vorn::test::Element;

// Starts at the bracket that closes the timestamp, so it matches whatever time was printed.
std::string Warning(const std::string& literal, int code) {
  return "] [\x1b[33mPARSER WARN\x1b[0m] Пропуск неизвестного токена на верхнем уровне: '" + literal +
         "' (Код: " + std::to_string(code) + ")\n";
}

TEST(Parser, EmptyTextRegistersNothing) {
  Registry registry;
  auto parsed = ParseInto(registry, "");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(parsed.out, "");
  EXPECT_TRUE(registry.GetAll().empty());
  EXPECT_TRUE(registry.Roles().empty());
  EXPECT_TRUE(registry.Users().empty());
  EXPECT_TRUE(registry.GetMenu().empty());
}

struct SkipCase {
  const char* name;
  std::string text;
  std::vector<std::pair<std::string, int>> warnings;  // literal, code, in order
};

class TopLevelSkips : public testing::TestWithParam<SkipCase> {};

// Warnings must occur exactly as often as listed and in the listed order, each search starting
// just after the previous match. No error and no registered object may result.
TEST_P(TopLevelSkips, WarnOnlyWhereDue) {
  const SkipCase& c = GetParam();
  Registry registry;
  auto parsed = ParseInto(registry, c.text);
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), static_cast<int>(c.warnings.size())) << parsed.out;
  size_t from = 0;
  for (const auto& [literal, code] : c.warnings) {
    size_t at = parsed.out.find(Warning(literal, code), from);
    ASSERT_NE(at, std::string::npos) << literal << " in " << parsed.out;
    from = at + 1;
  }
  EXPECT_TRUE(registry.GetAll().empty());
}

// Words beginning with КОНЕЦ, reserved words and indentation tokens pass without a warning. Other
// tokens warn with their literal and kind code, and illegal ones with code 0. That includes the
// invalid-indentation token and a byte order mark, after which the comment line is dropped
// silently.
INSTANTIATE_TEST_SUITE_P(
    Table, TopLevelSkips,
    testing::Values(SkipCase{"StrayWord", "Мусор", {{"Мусор", 4}}},
                    SkipCase{"WordsBeginningWithKonec", "КОНЕЦ_РОЛИ конец_попытки КОНЕЦ конецСтроки", {}},
                    SkipCase{"ReservedWordsAreSilent", "ЖУРНАЛ_РАСЧЕТОВ ПРАВИЛА_РАСЧЕТОВ ОБМЕН Имя", {{"Имя", 4}}},
                    SkipCase{"IndentationTokensAreSilent", "А\n    Б\nВ", {{"А", 4}, {"Б", 4}, {"В", 4}}},
                    SkipCase{"OtherKinds", "СТРОКА 5 'текст' @", {{"СТРОКА", 39}, {"5", 6}, {"текст", 5}, {"@", 0}}},
                    SkipCase{"InvalidIndentation", "А\n    Б\n  В", {{"А", 4}, {"Б", 4}, {"Invalid indentation", 0}, {"В", 4}}},
                    SkipCase{"ByteOrderMark", "\xEF\xBB\xBF# заголовок\n", {{"\xEF\xBB\xBF", 0}}}),
    [](const testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

TEST(Parser, WarningLineIsStampedInYellow) {
  Registry registry;
  auto parsed = ParseInto(registry, "Мусор");
  // "[" cyan time "] [" yellow tag "] " message
  ASSERT_EQ(parsed.out.rfind("[\x1b[36m", 0), 0u) << parsed.out;
  // Pins the total length, so the timestamp must have exactly the width of the sample text and the
  // rest must equal Warning.
  EXPECT_EQ(parsed.out.size(), std::string("[\x1b[36m2025-01-01 00:00:00\x1b[0m").size() + Warning("Мусор", 4).size());
}

// A failed ExpectPeek records an error against the peek token and does not move, while a
// successful one moves onto the string. CurError reports the current token Б. At the end,
// PeekError reports the end token with an empty literal. Consumed counts three moves: one
// ExpectPeek and two NextToken calls.
TEST(Parser, ExpectPeekAdvancesOnlyOnTheExpectedKind) {
  Registry registry;
  Parser p(Lexer("А 'текст'\nБ"), registry);
  EXPECT_EQ(p.CurToken().Literal, "А");
  EXPECT_TRUE(p.PeekOnSameLine());
  EXPECT_FALSE(p.ExpectPeek(tok::kIdent));
  EXPECT_EQ(p.CurToken().Literal, "А");
  EXPECT_TRUE(p.ExpectPeek(tok::kString));
  EXPECT_EQ(p.CurToken().Literal, "текст");
  EXPECT_FALSE(p.PeekOnSameLine());
  p.NextToken();
  p.CurError(tok::kNumber);
  p.NextToken();
  EXPECT_TRUE(p.AtEnd());
  p.PeekError(tok::kIdent);
  EXPECT_EQ(p.Errors(), (std::vector<std::string>{"строка 1: ожидался токен 4, получен 5 (текст)",
                                                   "строка 2: ожидался токен 6, получен 4 (Б)",
                                                   "строка 2: ожидался токен 4, получен 1 ()"}));
  EXPECT_EQ(p.Consumed(), 3u);
}

// CurUpperIs matches the lower-case конец, and CurUpper folds Ё to upper case as well.
TEST(Parser, CurUpperFollowsTheCurrentToken) {
  Registry registry;
  Parser p(Lexer("конец Ёлка"), registry);
  EXPECT_TRUE(p.CurUpperIs("КОНЕЦ"));
  p.NextToken();
  EXPECT_EQ(p.CurUpper(), "ЁЛКА");
}

// An unknown member name makes CallMember return false and moves the cursor past one token.
TEST(Parser, UnregisteredMemberIsSkippedOneToken) {
  Registry registry;
  Parser p(Lexer("НЕТ_ТАКОГО_ПРАВИЛА дальше"), registry);
  ObjectMetadata owner;
  EXPECT_FALSE(CallMember(p, "НЕТ_ТАКОГО_ПРАВИЛА", owner));
  EXPECT_EQ(p.CurToken().Literal, "дальше");
}

// Prints ids, with children in braces, for comparing layouts.
std::string Shape(const std::vector<UIElement>& list) {
  std::string out;
  for (const auto& e : list) {
    out += e.ID;
    if (!e.Elements.empty()) out += "{" + Shape(e.Elements) + "}";
    out += " ";
  }
  return out;
}

// Without a target, added elements and pushed containers are dropped. The forty x siblings make
// the list grow after g1 and g2 were opened, and g3 must still land inside g1. An extra pop keeps
// the bottom target. ClearLayoutTarget drops later additions, and SetLayoutTarget discards any
// open containers.
TEST(Parser, LayoutStackNestsContainersAcrossGrowingLists) {
  Registry registry;
  Parser p(Lexer(""), registry);
  p.AddUIElement(Element("lost"));  // no target yet
  p.PushUIContainer(Element("lost_group"));
  p.PopUIContainer();

  std::vector<UIElement> layout;
  p.SetLayoutTarget(&layout);
  p.AddUIElement(Element("a"));
  p.PushUIContainer(Element("g1"));
  p.AddUIElement(Element("b"));
  p.PushUIContainer(Element("g2"));
  for (int i = 0; i < 3; ++i) p.AddUIElement(Element("c"));
  p.PopUIContainer();
  // Enough siblings to move the list in memory while g2 and g1 stay open targets later.
  for (int i = 0; i < 40; ++i) p.AddUIElement(Element("x"));
  p.PushUIContainer(Element("g3"));
  p.AddUIElement(Element("d"));
  p.PopUIContainer();
  p.PopUIContainer();
  p.PopUIContainer();  // the bottom entry stays
  p.AddUIElement(Element("e"));

  std::string xs;
  for (int i = 0; i < 40; ++i) xs += "x ";
  EXPECT_EQ(Shape(layout), "a g1{b g2{c c c } " + xs + "g3{d } } e ");

  p.ClearLayoutTarget();
  p.AddUIElement(Element("after"));
  EXPECT_EQ(layout.back().ID, "e");

  std::vector<UIElement> other;
  p.SetLayoutTarget(&layout);
  p.PushUIContainer(Element("open"));
  p.SetLayoutTarget(&other);  // replaces the whole stack
  p.AddUIElement(Element("f"));
  EXPECT_EQ(Shape(other), "f ");
  EXPECT_TRUE(layout.back().Elements.empty());
}

}  // namespace
}  // namespace vorn::dsl
