#pragma once
#include "core/value.h"

namespace vorn {

// Whether a stored flag ("_posted", "ЭтоГруппа") is set: the integer 1, the boolean true,
// or one of the texts "1", "true", "ИСТИНА". Anything else, a real 1.0 included, is not.
bool RecordFlagSet(const Value& flag);

}  // namespace vorn
