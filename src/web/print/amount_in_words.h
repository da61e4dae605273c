#pragma once
// Amounts of money written out in Russian words, as printed on invoices:
// 1234567.89 -> "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь рублей 89 коп."
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/value.h"

namespace vorn::web {

// The amount in roubles and kopecks (rounded to whole kopecks, halves up; the sign is not
// written). Absent value: empty text; a text that is not a number (a comma may stand for
// the decimal point): that text. Fails for amounts from one trillion roubles on.
Result<std::string> amountToWordsRu(const Value& value);

}  // namespace vorn::web
