/*
 * Checks amountToWordsRu, which spells the roubles of an amount in Russian words with a capital
 * first letter and appends the kopecks as two digits. Amounts whose magnitude reaches a trillion
 * are refused with an error.
 */
#include <gtest/gtest.h>

#include "web/print/amount_in_words.h"

namespace vorn::web {
namespace {

TEST(AmountInWords, WritesRoublesInWordsAndKopecksInDigits) {
  struct Case {
    Value amount;
    const char* words;
  };
  // Covers the feminine forms одна and две тысячи and the рубль/рубля/рублей endings, including 11
  // and 112. Also covers negatives read as their absolute value and rounding to kopecks (1.999
  // gives Два рубля 00). Finally, a comma decimal in text, non-numeric text returned unchanged,
  // and null giving an empty string.
  const Case cases[] = {
      {Value(1234567.89), "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь рублей 89 коп."},
      {Value(int64_t{21}), "Двадцать один рубль 00 коп."},
      {Value(int64_t{2}), "Два рубля 00 коп."},
      {Value(int64_t{11}), "Одиннадцать рублей 00 коп."},
      {Value(int64_t{112}), "Сто двенадцать рублей 00 коп."},
      {Value(int64_t{1000}), "Одна тысяча рублей 00 коп."},
      {Value(int64_t{2000000}), "Два миллиона рублей 00 коп."},
      {Value(int64_t{22000}), "Двадцать две тысячи рублей 00 коп."},
      {Value(0.5), "Ноль рублей 50 коп."},
      {Value(int64_t{-15}), "Пятнадцать рублей 00 коп."},
      {Value(1.999), "Два рубля 00 коп."},
      {Value("12,30"), "Двенадцать рублей 30 коп."},
      {Value("abc"), "abc"},
      {Value(), ""},
      {Value(int64_t{0}), "Ноль рублей 00 коп."},
      {Value(int64_t{10}), "Десять рублей 00 коп."},
      {Value(int64_t{114}), "Сто четырнадцать рублей 00 коп."},
      {Value(int64_t{2'001'512}), "Два миллиона одна тысяча пятьсот двенадцать рублей 00 коп."},
      {Value(int64_t{5'011'000'003}), "Пять миллиардов одиннадцать миллионов три рубля 00 коп."},
      {Value(int64_t{21'000'000'000}), "Двадцать один миллиард рублей 00 коп."},
      {Value(999'999'999'999.99), "Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
                                  "девятьсот девяносто девять тысяч девятьсот девяносто девять рублей 99 коп."},
  };
  for (const Case& c : cases) {
    auto words = amountToWordsRu(c.amount);
    ASSERT_TRUE(words.has_value()) << ToText(c.amount);
    EXPECT_EQ(*words, c.words) << ToText(c.amount);
  }
}

TEST(AmountInWords, RefusesATrillionAndMore) {
  // The limit also holds for negative amounts and for numbers given as text, and the error message
  // states the range.
  for (const Value& amount : {Value(1e12), Value(int64_t{-5'000'000'000'000}), Value("1e300")}) {
    auto words = amountToWordsRu(amount);
    ASSERT_FALSE(words.has_value()) << ToText(amount);
    EXPECT_NE(words.error().message.find("вне допустимого диапазона"), std::string::npos);
  }
}

}  // namespace
}  // namespace vorn::web
