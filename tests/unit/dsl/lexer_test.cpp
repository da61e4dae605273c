/*
 * Tests the tokenizer of the configuration language. A table of texts lists their expected token
 * streams, and single checks cover behaviour after the end, line breaks, case mapping, letters of
 * other scripts and the keyword table. Lex drains a Lexer through NextToken until the end token.
 * Describe prints a stream for failure messages. The parameterised suite compares each stream by
 * kind, by literal and, where given, by line. The keyword tests go through KeywordTable and
 * LookupIdentifier and pin the row count, the kinds covered and a few fixed kind numbers.
 */
#include "dsl/lexer.h"

#include <gtest/gtest.h>

#include <set>

#include "core/unicode.h"
#include "dsl/keywords.h"

namespace vorn::dsl {
namespace {

using namespace tok;

// One expected token; line defaults to 0, so most cases can leave line numbers out.
struct Expected {
  TokenType type;
  std::string literal;
  int line = 0;  // 0: not checked
};

// Pulls tokens until the end token, which is kept as the last entry. The 10000 limit stops the
// loop if the lexer never reports the end, and the size check then rejects the too-long stream.
std::vector<Token> Lex(const std::string& text) {
  Lexer lexer(text);
  std::vector<Token> tokens;
  for (int guard = 0; guard < 10000; ++guard) {
    tokens.push_back(lexer.NextToken());
    if (tokens.back().Type == kEOF) break;
  }
  return tokens;
}

// Renders each token as kind:'literal'@line so that a mismatch shows the whole stream.
std::string Describe(const std::vector<Token>& tokens) {
  std::string out;
  for (const auto& t : tokens) out += std::to_string(t.Type) + ":'" + t.Literal + "'@" + std::to_string(t.Line) + " ";
  return out;
}

struct LexCase {
  const char* name;
  std::string text;
  std::vector<Expected> tokens;  // EOF is implied at the end
};

class LexerCases : public testing::TestWithParam<LexCase> {};

TEST_P(LexerCases, ProducesTokens) {
  const LexCase& c = GetParam();
  std::vector<Token> got = Lex(c.text);
  std::vector<Expected> want = c.tokens;
  // Expected lists leave out the final end token; it is appended here with an empty literal and an
  // unchecked line.
  want.push_back({kEOF, ""});
  // ASSERT rather than EXPECT, because the loop below indexes got by the size of want.
  ASSERT_EQ(got.size(), want.size()) << Describe(got);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].Type, want[i].type) << "token " << i << ": " << Describe(got);
    EXPECT_EQ(got[i].Literal, want[i].literal) << "token " << i << ": " << Describe(got);
    if (want[i].line != 0) EXPECT_EQ(got[i].Line, want[i].line) << "token " << i << ": " << Describe(got);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LexerCases,
    testing::Values(
        LexCase{"FieldLine", "ПОЛЕ Имя СТРОКА", {{kPole, "ПОЛЕ"}, {kIdent, "Имя"}, {kStroka, "СТРОКА"}}},
        LexCase{"KeywordsInAnyCase", "поле имя Строка", {{kPole, "поле"}, {kIdent, "имя"}, {kStroka, "Строка"}}},
        LexCase{"IndentAndDedent",
                "А\n    Б\nВ",
                {{kIdent, "А", 1}, {kIndent, "", 2}, {kIdent, "Б", 2}, {kDedent, "", 3}, {kIdent, "В", 3}}},
        LexCase{"TabIsFourSpaces", "А\n\tБ\n    В", {{kIdent, "А"}, {kIndent, ""}, {kIdent, "Б"}, {kIdent, "В"}, {kDedent, ""}}},
        LexCase{"BlankAndCommentLinesKeepLevels",
                "А\n    Б\n\n  # заметка\n        \n    В\nГ",
                {{kIdent, "А"}, {kIndent, ""}, {kIdent, "Б"}, {kIdent, "В", 6}, {kDedent, ""}, {kIdent, "Г", 7}}},
        LexCase{"DedentToUnknownWidth",
                "А\n    Б\n  В\n  Г",
                {{kIdent, "А"},
                 {kIndent, ""},
                 {kIdent, "Б"},
                 {kDedent, "", 3},
                 {kIllegal, "Invalid indentation", 3},
                 {kIdent, "В"},
                 {kIndent, "", 4},
                 {kIdent, "Г"},
                 {kDedent, ""}}},
        LexCase{"EndInsideTwoLevels",
                "А\n  Б\n    В",
                {{kIdent, "А"}, {kIndent, ""}, {kIdent, "Б"}, {kIndent, ""}, {kIdent, "В"}, {kDedent, ""}, {kDedent, ""}}},
        LexCase{"IndentedFirstLine", "  А", {{kIndent, ""}, {kIdent, "А"}, {kDedent, ""}}},
        LexCase{"LineBreakKinds",
                "А\nБ\r\nВ\rГ\n\r\nД",
                {{kIdent, "А", 1}, {kIdent, "Б", 2}, {kIdent, "В", 3}, {kIdent, "Г", 4}, {kIdent, "Д", 6}}},
        LexCase{"FinalWordWithoutLineBreak", "А\nКОНЕЦ", {{kIdent, "А"}, {kKonec, "КОНЕЦ", 2}}},
        LexCase{"LessOrEqual", "a<=b", {{kIdent, "a"}, {kLtEq, "<="}, {kIdent, "b"}}},
        LexCase{"AssignThenGreater", "a=>b", {{kIdent, "a"}, {kAssign, "="}, {kGt, ">"}, {kIdent, "b"}}},
        LexCase{"Operators",
                "== != ! < > >= = + - * / % . , : ;",
                {{kEq, "=="}, {kNotEq, "!="}, {kBang, "!"}, {kLt, "<"}, {kGt, ">"}, {kGtEq, ">="},
                 {kAssign, "="}, {kPlus, "+"}, {kMinus, "-"}, {kAsterisk, "*"}, {kSlash, "/"},
                 {kPercent, "%"}, {kDot, "."}, {kComma, ","}, {kColon, ":"}, {kSemicolon, ";"}}},
        LexCase{"Brackets",
                "( [ { } ] )",
                {{kLParen, "("}, {kLParen, "["}, {kLParen, "{"}, {kRParen, "}"}, {kRParen, "]"}, {kRParen, ")"}}},
        LexCase{"LogicalPairsAndLoneHalves",
                "a && b || c & d | e",
                {{kIdent, "a"}, {kAnd, "&&"}, {kIdent, "b"}, {kOr, "||"}, {kIdent, "c"}, {kIllegal, "&"},
                 {kIdent, "d"}, {kIllegal, "|"}, {kIdent, "e"}}},
        LexCase{"QuotesOfTheOtherKindInside",
                "'он сказал \"да\"' \"it's\"",
                {{kString, "он сказал \"да\""}, {kString, "it's"}}},
        LexCase{"StringSpanningLines",
                "А\n\nБ 'x\ny\nz' В\nГ",
                {{kIdent, "А", 1}, {kIdent, "Б", 3}, {kString, "x\ny\nz", 5}, {kIdent, "В", 5}, {kIdent, "Г", 6}}},
        LexCase{"NoEscapesInStrings", "'a\\' b", {{kString, "a\\"}, {kIdent, "b"}}},
        LexCase{"UnterminatedString", "А 'до конца", {{kIdent, "А"}, {kString, "до конца"}}},
        LexCase{"ByteOrderMark", "\xEF\xBB\xBFКОЛЛЕКЦИЯ", {{kIllegal, "\xEF\xBB\xBF"}, {kKollekciya, "КОЛЛЕКЦИЯ"}}},
        LexCase{"SignIsSeparate", "-5", {{kMinus, "-"}, {kNumber, "5"}}},
        LexCase{"NumberThenWord", "5abc", {{kNumber, "5"}, {kIdent, "abc"}}},
        LexCase{"NumbersWithPoints", "12.50 1.2.3", {{kNumber, "12.50"}, {kNumber, "1.2.3"}}},
        LexCase{"UnicodeDigits", "\xD9\xA3\xD9\xA4", {{kNumber, "\xD9\xA3\xD9\xA4"}}},
        LexCase{"CommentsToLineEnd", "А # ДОКУМЕНТ 'x\nБ#В", {{kIdent, "А", 1}, {kIdent, "Б", 2}}},
        LexCase{"YoMatters", "ОТЧЁТ отчёт ОТЧЕТ", {{kOtchyot, "ОТЧЁТ"}, {kOtchyot, "отчёт"}, {kIdent, "ОТЧЕТ"}}},
        LexCase{"SpacedRowsNeverMatch", "ПЕРЕД СОХРАНЕНИЕМ ПРИ СОХРАНЕНИИ",
                {{kIdent, "ПЕРЕД"}, {kIdent, "СОХРАНЕНИЕМ"}, {kPri, "ПРИ"}, {kIdent, "СОХРАНЕНИИ"}}},
        LexCase{"WordCharacters", "_x1 Сумма_2", {{kIdent, "_x1"}, {kIdent, "Сумма_2"}}},
        LexCase{"SharedKinds",
                "поля ТЕКСТОВОЕ_ПОЛЕ текстовая_колонка отменить запрет_отрицательных_остатков",
                {{kPole, "поля"}, {kPole, "ТЕКСТОВОЕ_ПОЛЕ"}, {kKolonka, "текстовая_колонка"},
                 {kZakryt, "отменить"}, {kKontrolOstatkov, "запрет_отрицательных_остатков"}}},
        LexCase{"InvalidUtf8", "\xFF", {{kIllegal, "\xEF\xBF\xBD"}}},
        LexCase{"NulEndsTheInput", std::string("А\0Б", 5), {{kIdent, "А"}}},
        LexCase{"StrayCharacter", "А @ Б", {{kIdent, "А"}, {kIllegal, "@"}, {kIdent, "Б"}}},
        LexCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<LexCase>& info) { return std::string(info.param.name); });

// After the final DEDENT the lexer keeps answering with the end token on every further call.
TEST(Lexer, ReturnsEofForeverAfterTheEnd) {
  Lexer lexer("А\n  Б");
  for (int i = 0; i < 4; ++i) lexer.NextToken();  // А INDENT Б DEDENT
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lexer.NextToken().Type, kEOF);
}

// Replacing each \n with \r\n must leave kinds and line numbers unchanged, including for the
// quoted string that spans a break and for the comment line.
TEST(Lexer, CrLfGivesTheSameLinesAsLf) {
  const std::string lf = "ДОКУМЕНТ Заявка\n    ПОЛЕ 'a\nb' СТРОКА\n\n# c\nКОНЕЦ\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto a = Lex(lf);
  auto b = Lex(crlf);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Type, b[i].Type) << i;
    EXPECT_EQ(a[i].Line, b[i].Line) << i;
  }
}

// UpperCase must agree with ToUpper for every code point from 1 up to 0x2FFF. The surrogate range
// is skipped because those values are not characters that UTF-8 can encode.
TEST(Lexer, UpperCaseAgreesWithTheUnicodeMapping) {
  std::string out;
  for (char32_t c = 1; c < 0x3000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string word;
    AppendUtf8(word, c);
    UpperCase(word, out);
    ASSERT_EQ(out, ToUpper(word)) << "U+" << std::hex << static_cast<uint32_t>(c);
  }
}

// A letter from Cyrillic, Latin, Greek or CJK followed by a digit must lex as one identifier, so
// the letter test reaches beyond ASCII and basic Cyrillic.
TEST(Lexer, LettersOfAnyScriptMakeIdentifiers) {
  for (char32_t c : {U'\u0400', U'\u0401', U'\u0410', U'\u044F', U'\u0451', U'\u045F', U'\u0462', U'é', U'ß', U'λ', U'中'}) {
    std::string word;
    AppendUtf8(word, c);
    auto tokens = Lex(word + "1");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].Type, kIdent) << word;
    EXPECT_EQ(tokens[0].Literal, word + "1");
  }
}

// The 213 rows cover 208 distinct kinds: 8 to 237 is 230 numbers, less the 21 kinds 63 to 83 and
// kind 168. Several rows therefore share a kind. Every row, including those containing a space,
// must map back to its kind through LookupIdentifier.
TEST(KeywordTable, HasEveryRowWithItsKind) {
  const auto& table = KeywordTable();
  EXPECT_EQ(table.size(), 213u);
  std::set<TokenType> kinds;
  for (const auto& row : table) {
    kinds.insert(row.kind);
    EXPECT_EQ(LookupIdentifier(std::string(row.text)), row.kind) << row.text;
  }
  // Every keyword kind from 8 to 237 except the operators and 168, and nothing else.
  std::set<TokenType> expected;
  for (TokenType k = 8; k <= 237; ++k)
    if ((k < 63 || k > 83) && k != 168) expected.insert(k);
  EXPECT_EQ(kinds, expected);
}

// Rows containing a space are skipped because the lexer splits words at spaces. Every other row,
// lower-cased, must lex to its own kind followed by the end token, whose kind is the 1 in the
// expected text.
TEST(KeywordTable, LexesEveryWordWithoutSpaceInLowerCase) {
  for (const auto& row : KeywordTable()) {
    std::string text(row.text);
    if (text.find(' ') != std::string::npos) continue;
    std::string lower;
    for (const Token& t : Lex(ToLower(text))) lower += std::to_string(t.Type) + " ";
    EXPECT_EQ(lower, std::to_string(row.kind) + " 1 ") << text;
  }
}

// Pins the numeric kind of selected rows, so renumbering kinds breaks this test. The two-word rows
// are found by LookupIdentifier as whole strings. ОТКРЫТИИ and ЗАКРЫТИИ come back as identifiers,
// unlike the listed ОТКРЫТТИИ and ЗАКРЫТТИИ.
TEST(KeywordTable, KnownNumbers) {
  const std::vector<std::pair<std::string, TokenType>> rows = {
      {"ВЫБОР_ИЗ_СПИСКА", 199}, {"ЧЕКБОКС", 189},   {"ПЕРЕКЛЮЧАТЕЛЬ", 190}, {"КОНЕЦ", 55},
      {"ОТКРЫТТИИ", 88},        {"ЗАКРЫТТИИ", 140}, {"API_ЭНДПОИНТ", 225},  {"КАТЕГОРИЯ", 237},
      {"ЗАПИСАТЬ", 89},         {"ЗАПРОС", 127},    {"КОНЕЦ_РОЛИ", 33},     {"ГРУППА", 235},
      {"ПЕРЕД СОХРАНЕНИЕМ", 143}, {"ПРИ УДАЛЕНИИ", 146}, {"ОТКРЫТИИ", kIdent}, {"ЗАКРЫТИИ", kIdent},
  };
  for (const auto& [word, kind] : rows) EXPECT_EQ(LookupIdentifier(word), kind) << word;
}

}  // namespace
}  // namespace vorn::dsl
