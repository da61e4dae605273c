/*
 * Turns an amount value into Russian words for whole roubles, followed by the kopecks as two
 * digits. The text is parsed with a comma read as a decimal point and rounded to whole kopecks.
 * The roubles are then cut into groups of three digits, from billions down to units. Each non-zero
 * group is spelled from the digit tables and followed by its scale word, in the plural form that
 * its last two digits pick. Thousands take feminine units, and the first word is capitalised.
 */
#include "web/print/amount_in_words.h"

#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "core/numbers.h"
#include "core/unicode.h"

namespace vorn::web {
namespace {

// Indexed by digit; index 0 is empty because a zero digit writes no word.
constexpr std::array<const char*, 10> kUnitsMasculine = {"", "один", "два", "три", "четыре",
                                                          "пять", "шесть", "семь", "восемь", "девять"};
// Used for thousands, since тысяча is feminine: 2000 gives "две тысячи", not "два".
constexpr std::array<const char*, 10> kUnitsFeminine = {"", "одна", "две", "три", "четыре",
                                                         "пять", "шесть", "семь", "восемь", "девять"};
constexpr std::array<const char*, 10> kTeens = {"десять", "одиннадцать", "двенадцать", "тринадцать", "четырнадцать",
                                                "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
// Indices 0 and 1 are empty: a tens digit of 1 is spelled through kTeens instead.
constexpr std::array<const char*, 10> kTens = {"", "", "двадцать", "тридцать", "сорок",
                                               "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
constexpr std::array<const char*, 10> kHundreds = {"", "сто", "двести", "триста", "четыреста",
                                                   "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};

struct Forms {
  const char* one;
  const char* few;
  const char* many;
};
constexpr Forms kBillions = {"миллиард", "миллиарда", "миллиардов"};
constexpr Forms kMillions = {"миллион", "миллиона", "миллионов"};
constexpr Forms kThousands = {"тысяча", "тысячи", "тысяч"};
constexpr Forms kRoubles = {"рубль", "рубля", "рублей"};

constexpr int64_t kTrillion = 1'000'000'000'000;

// The form that goes with a number ending in `group`: 1 рубль, 2 рубля, 5 (and 11-19) рублей.
const char* FormFor(int64_t group, const Forms& forms) {
  // Examples: 112 has last_two 12, so "рублей"; 21 has last 1, so "рубль"; 23 has last 3, so
  // "рубля".
  int64_t last_two = group % 100, last = group % 10;
  if (last_two >= 11 && last_two <= 19) return forms.many;
  if (last == 1) return forms.one;
  if (last >= 2 && last <= 4) return forms.few;
  return forms.many;
}

// A group of three digits (1-999) in words, followed by its scale word.
void AppendGroup(std::vector<std::string>& words, int64_t group, bool feminine, const Forms& scale) {
  // For 215: hundreds 2, tens 1 and units 5 give "двести пятнадцать", then FormFor(215) gives the
  // many form because last_two is 15.
  int64_t hundreds = group / 100, tens = group / 10 % 10, units = group % 10;
  if (hundreds) words.emplace_back(kHundreds[hundreds]);
  if (tens == 1) {
    // A teen is indexed by its units digit: 10 gives десять, 19 gives девятнадцать.
    words.emplace_back(kTeens[units]);
  } else {
    if (tens) words.emplace_back(kTens[tens]);
    if (units) words.emplace_back(feminine ? kUnitsFeminine[units] : kUnitsMasculine[units]);
  }
  words.emplace_back(FormFor(group, scale));
}

}  // namespace

Result<std::string> amountToWordsRu(const Value& value) {
  if (value.IsNull()) return std::string();
  std::string text = ToText(value);
  for (char& c : text)
    if (c == ',') c = '.';
  std::optional<double> amount = ParseReal(text);
  if (!amount) return text;

  // The sign is dropped here. Example: 12.3456 gives 1234.56 + 0.5, floored to 1235, which is 12
  // roubles 35 kopecks.
  double kopecks_total = std::floor(std::fabs(*amount) * 100 + 0.5);
  // Written as a negated comparison so that NaN is refused too, because any comparison with NaN is
  // false.
  if (!(kopecks_total < static_cast<double>(kTrillion) * 100))
    return Fail(fmt::format("сумма {} вне допустимого диапазона: прописью пишутся суммы меньше триллиона рублей", text));
  auto roubles = static_cast<int64_t>(kopecks_total / 100);
  // Taking the total minus roubles * 100 keeps kopecks within 0 to 99.
  auto kopecks = static_cast<int64_t>(kopecks_total) - roubles * 100;
  std::string kopeck_text = fmt::format(" {:02d} коп.", kopecks);
  if (roubles == 0) return "Ноль рублей" + kopeck_text;

  std::vector<std::string> words;
  struct Scale {
    int64_t size;
    bool feminine;
    const Forms& forms;
  };
  for (const Scale& scale : {Scale{1'000'000'000, false, kBillions}, Scale{1'000'000, false, kMillions},
                             Scale{1'000, true, kThousands}}) {
    // Zero groups are skipped, so 1000005 gives "Один миллион пять рублей".
    if (int64_t group = roubles / scale.size % 1000) AppendGroup(words, group, scale.feminine, scale.forms);
  }
  // When the last three digits are zero, the noun still has to follow, in the many form: 2000
  // gives "Две тысячи рублей".
  if (int64_t units = roubles % 1000) AppendGroup(words, units, false, kRoubles);
  else words.emplace_back(kRoubles.many);

  // Capitalising through UTF-32 handles Cyrillic letters, which take several bytes in UTF-8. Words
  // is never empty here, because the step above always appends at least one word.
  std::u32string first = DecodeUtf8(words.front());
  first[0] = ToUpper(first[0]);
  words.front() = EncodeUtf8(first);
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out + kopeck_text;
}

}  // namespace vorn::web
