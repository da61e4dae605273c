/*
 * Checks the value's kind first, so reals, records and lists always come out false.
 */
#include "ui/record_flag.h"

namespace vorn {

bool RecordFlagSet(const Value& flag) {
  if (flag.IsInt()) return flag.AsInt() == 1;
  if (flag.IsBool()) return flag.AsBool();
  if (flag.IsText()) return flag.AsText() == "1" || flag.AsText() == "true" || flag.AsText() == "ИСТИНА";
  return false;
}

}  // namespace vorn
