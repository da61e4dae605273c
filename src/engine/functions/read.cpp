/*
 * Reads one stored record by object type and id, both taken in their text form, and marks it with
 * a "_type" entry naming the object, the key ЗАПИСАТЬ later uses to save it back; a failed read is
 * wrapped with both.
 */
#include <fmt/format.h>

#include "engine/functions/functions.h"
#include "storage/storage.h"

namespace vorn::functions {

// ПРОЧИТАТЬ(object, id): the record with its table parts.
Result<Value> Read(Context& context, const Args& args) {
  if (args.size() < 2) return Fail("функция ПРОЧИТАТЬ ожидает 2 аргумента: тип объекта и ID записи");
  std::string object = ToText(args[0]);
  std::string id = ToText(args[1]);
  context.Log(fmt::format("Вызов функции ПРОЧИТАТЬ({}, {})", object, id));
  auto record = storage::GetByID(object, Value(id));
  if (!record) return Fail(Wrap(fmt::format("ошибка чтения объекта '{}' с ID {}", object, id), record.error()));
  (*record)["_type"] = Value(object);
  return Value(std::move(*record));
}

}  // namespace vorn::functions
