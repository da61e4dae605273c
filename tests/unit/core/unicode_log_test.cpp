#include <gtest/gtest.h>

#include "core/error.h"
#include "core/log.h"
#include "core/unicode.h"

namespace vorn {
namespace {

TEST(Unicode, CaseMappingPerCodePoint) {
  EXPECT_EQ(ToUpper("документ"), "ДОКУМЕНТ");
  EXPECT_EQ(ToLower("ЁЛКА Tree"), "ёлка tree");
  EXPECT_EQ(ToUpper("straße"), "STRAßE");  // simple mapping: ß has no single upper case
}

// EqualFold answers as comparing the two lowered texts would, also for invalid bytes and
// texts of which one is the start of the other.
TEST(Unicode, EqualFoldAsLoweredTexts) {
  const std::pair<std::string, std::string> cases[] = {
      {"Товар", "товар"}, {"ТОВАР", "товар"}, {"Товар", "Товары"}, {"Товары", "Товар"}, {"", ""},
      {"", "a"},          {"Ёж", "ёЖ"},       {"Склад", "Скла"},   {"a\xff", "A\xfe"}, {"\xd0", "\xef\xbf\xbd"},
      {"id", "ID"},       {"Id", "iD "},      {"ß", "SS"},         {"Σ", "σ"},          {"debit_acc", "DEBIT_ACC"},
  };
  for (const auto& [a, b] : cases) EXPECT_EQ(EqualFold(a, b), ToLower(a) == ToLower(b)) << a << " / " << b;
}

TEST(Unicode, ClassesAndDecoding) {
  EXPECT_TRUE(IsLetter(U'Ж'));
  EXPECT_TRUE(IsLetter(U'z'));
  EXPECT_FALSE(IsLetter(U'1'));
  EXPECT_TRUE(IsDigit(U'7'));
  EXPECT_TRUE(IsSpace(U'\u00A0'));
  EXPECT_EQ(DecodeUtf8("a\xffб"), std::u32string(U"a\uFFFDб"));
  EXPECT_EQ(DecodeUtf8("\xd0"), std::u32string(U"\uFFFD"));
  EXPECT_EQ(TrimSpace("\u00A0 текст \t"), "текст");
  EXPECT_EQ(RuneCount("абв"), 3u);
}

// Texts with nothing to trim come back byte for byte (even with invalid bytes inside); texts
// with white space at either end come back re-encoded without it.
TEST(Unicode, TrimSpaceEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Стол", "Стол"},
      {"Клиент 5", "Клиент 5"},
      {"a\xff b", "a\xff b"},
      {"\xffб", "\xffб"},
      {"б\xd0", "б\xd0"},
      {"\xd0\xa0", "\xd0\xa0"},
      {" Стол", "Стол"},
      {"Стол ", "Стол"},
      {"Стол\u00A0", "Стол"},
      {"\u00A0Стол", "Стол"},
      {"Стол\u3000", "Стол"},
      {"Стол\u2003\u00A0", "Стол"},
      {"\u3000", ""},
      {" \xff ", "\uFFFD"},
      {"\x85", "\x85"},
      {"x\xc2\x85", "x"},
      {"\t\n", ""},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(TrimSpace(text), trimmed) << text;
}

TEST(Errors, WrapKeepsCauseAndJoinsMessages) {
  Error e = Wrap("ошибка сохранения", MakeError("диск полон"));
  EXPECT_EQ(e.Text(), "ошибка сохранения: диск полон");
  ASSERT_TRUE(e.cause);
  EXPECT_EQ(e.cause->Text(), "диск полон");
}

TEST(Log, StampedAndPlainForms) {
  std::string line = StampedLine("ENGINE", "сообщение");
  EXPECT_EQ(line.substr(0, 6), "[\x1b[36m");
  EXPECT_NE(line.find("\x1b[0m] [\x1b[34mENGINE\x1b[0m] сообщение"), std::string::npos);
  EXPECT_EQ(line.size(), std::string("[\x1b[36m2026-01-31 14:05:09\x1b[0m] [\x1b[34mENGINE\x1b[0m] сообщение").size());
  std::string sys = StampedLine("SYS", "x");
  EXPECT_NE(sys.find("\x1b[90mSYS"), std::string::npos);
  EXPECT_EQ(sys[25], '.');  // milliseconds after the seconds
  testing::internal::CaptureStdout();
  LogPlain("Init", "Создание папки данных...");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Init] Создание папки данных...\n");
}

}  // namespace
}  // namespace vorn
