#include "engine/expression.h"
#include "engine/functions/functions.h"

namespace vorn::functions {

// СУММА(rows, column): the column's values added over the rows that are records and have
// it; null and "" count 0, and so does a value whose text form is no number.
Result<Value> Sum(Context&, const Args& args) {
  if (args.size() < 2) return Fail("функция СУММА ожидает 2 аргумента: коллекцию и имя колонки");
  std::string column = ToText(args[1]);
  double total = 0;
  if (!args[0].IsList()) return Value(total);
  for (const auto& row : args[0].AsList()) {
    if (!row.IsRecord()) continue;
    auto it = row.AsRecord().find(column);
    if (it == row.AsRecord().end()) continue;
    const Value& cell = it->second;
    if (cell.IsNull() || (cell.IsText() && cell.AsText().empty())) continue;
    total += parseNumber(ToText(cell)).value_or(0);
  }
  return Value(total);
}

}  // namespace vorn::functions
