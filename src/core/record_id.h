#pragma once
// The id of a record as it comes from outside (an address, a form field, JSON, a CSV
// cell, a query parameter). It is read once, here, as a whole number, and that one number
// is used for every check and for the write: "3.5", "3abc" or " 3" never reach a query as
// text that one place reads as 3 and another as no row at all.
#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/value.h"

namespace vorn {

// 0 for "no record" (absent: null, "", "0", "<nil>", the number 0); a positive whole
// number written as decimal digits, or a JSON number that is exactly a whole number (JSON
// numbers are read as reals), as itself; anything else (fractions, signs, blanks, letters,
// numbers out of range) the error
// "Некорректный идентификатор записи: «<text>» (ожидается целое положительное число)".
Result<int64_t> ReadRecordID(const Value& value);
Result<int64_t> ReadRecordID(const std::string& text);

}  // namespace vorn
