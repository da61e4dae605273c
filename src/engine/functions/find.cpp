/*
 * Holds the search shared by НАЙТИ and НАЙТИ_ВСЕ and НАЙТИ itself. searchRecords asks storage for
 * the first page of matches, at most `size` records, and tags each with its object name.
 */
#include <fmt/format.h>

#include "engine/functions/functions.h"
#include "engine/limits.h"
#include "storage/storage.h"

namespace vorn::functions {

Result<std::vector<Record>> searchRecords(const Args& args, int64_t size, const char* usage, const char* failure) {
  if (args.size() < 2) return Fail(usage);
  std::string object = ToText(args[0]);
  auto found = storage::ListAdvanced(object, ToText(args[1]), 1, size, "");
  // `failure` is used as a runtime format string that takes the object name, and the storage error
  // is wrapped under it.
  if (!found) return Fail(Wrap(fmt::format(fmt::runtime(failure), object), found.error()));
  for (auto& record : found->records) record["_type"] = Value(object);
  return std::move(found->records);
}

// НАЙТИ(object, search): the first record matching the search, or null.
Result<Value> Find(Context&, const Args& args) {
  auto records = searchRecords(args, 1, "функция НАЙТИ ожидает 2 аргумента: тип объекта и строку поиска",
                               "ошибка поиска объекта '{}'");
  if (!records) return std::unexpected(records.error());
  // No match gives null rather than an error.
  if (records->empty()) return Value();
  return Value(std::move(records->front()));
}

}  // namespace vorn::functions
