/*
 * НАЙТИ_ВСЕ runs the shared search with the configured page size and returns the matches as a list
 * of records, empty when nothing matches.
 */
#include "engine/functions/functions.h"
#include "engine/limits.h"

namespace vorn::functions {

// НАЙТИ_ВСЕ(object, search): up to 1000 records matching the search.
Result<Value> FindAll(Context&, const Args& args) {
  auto records = searchRecords(args, limits::kFindAllPageSize,
                               "функция НАЙТИ_ВСЕ ожидает 2 аргумента: тип объекта и строку поиска",
                               "ошибка поиска объектов '{}'");
  if (!records) return std::unexpected(records.error());
  return Value::RecordList(std::move(*records));
}

}  // namespace vorn::functions
