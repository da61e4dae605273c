#include "engine/functions/functions.h"

namespace vorn::functions {

// ПУСТО(value): true for no argument, null, an empty list or record, "" and "<nil>".
Result<Value> IsEmpty(Context&, const Args& args) {
  if (args.empty() || args[0].IsNull()) return Value(true);
  const Value& value = args[0];
  if (value.IsList()) return Value(value.AsList().empty());
  if (value.IsRecord()) return Value(value.AsRecord().empty());
  if (value.IsText()) return Value(value.AsText().empty() || value.AsText() == "<nil>");
  return Value(false);
}

}  // namespace vorn::functions
