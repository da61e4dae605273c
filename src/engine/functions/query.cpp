#include "engine/functions/functions.h"
#include "storage/storage.h"

namespace vorn::functions {

// ЗАПРОС(sql): the rows of an SQL query written in the configuration; the evaluator passes
// the text unevaluated, and a variable of that name supplies the SQL instead.
Result<Value> Query(Context& context, const Args& args) {
  if (args.empty()) return Fail("функция ЗАПРОС ожидает 1 аргумент: SQL-строку");
  std::string text = ToText(args[0]);
  std::string sql = text;
  if (auto variable = context.GetVar(text)) sql = ToText(*variable);
  context.Log("Вызов функции ЗАПРОС: " + sql);
  auto rows = storage::QueryRaw(sql);
  if (!rows) return Fail(Wrap("ошибка выполнения SQL запроса", rows.error()));
  return Value::RecordList(std::move(*rows));
}

}  // namespace vorn::functions
