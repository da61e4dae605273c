#include "core/record_id.h"

#include <cmath>

namespace vorn {
namespace {

// Whole numbers up to 2^53 are held by a real exactly.
constexpr double kLargestExactReal = 9007199254740992.0;

Error Malformed(const std::string& shown) {
  return MakeError("Некорректный идентификатор записи: «" + shown + "» (ожидается целое положительное число)");
}

}  // namespace

Result<int64_t> ReadRecordID(const std::string& text) {
  if (text.empty() || text == "0" || text == "<nil>") return 0;
  if (text.size() > 18 || text.front() == '0') return std::unexpected(Malformed(text));
  int64_t id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected(Malformed(text));
    id = id * 10 + (c - '0');
  }
  return id;
}

Result<int64_t> ReadRecordID(const Value& value) {
  if (value.IsNull()) return 0;
  if (value.IsInt()) {
    if (value.AsInt() < 0) return std::unexpected(Malformed(ToText(value)));
    return value.AsInt();
  }
  if (value.IsText()) return ReadRecordID(value.AsText());
  // JSON numbers arrive as reals: one that is exactly a whole number is that id.
  if (value.IsReal()) {
    double d = value.AsReal();
    if (d >= 0 && d <= kLargestExactReal && std::trunc(d) == d) return static_cast<int64_t>(d);
  }
  return std::unexpected(Malformed(ToText(value)));
}

}  // namespace vorn
