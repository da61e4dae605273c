#include <fmt/format.h>

#include "engine/functions/functions.h"
#include "storage/storage.h"

namespace vorn::functions {

// ЗАПИСАТЬ(record): saves a record obtained from СОЗДАТЬ, НАЙТИ or ПРОЧИТАТЬ (its "_type"
// names the object) and leaves the saved id in it.
Result<Value> Save(Context& context, const Args& args) {
  if (args.empty()) return Fail("функция ЗАПИСАТЬ ожидает 1 аргумент: объект");
  if (!args[0].IsRecord()) return Fail("аргумент функции ЗАПИСАТЬ должен быть объектом (словарем)");
  Record& record = args[0].AsRecord();
  auto type = record.find("_type");
  if (type == record.end()) return Fail("невозможно сохранить объект: неизвестен тип (отсутствует _type)");
  std::string object = ToText(type->second);
  record.erase(type);
  context.Log(fmt::format("Вызов функции ЗАПИСАТЬ для объекта '{}'", object));
  auto id = storage::Save(object, record);
  if (!id) return Fail(Wrap(fmt::format("ошибка при сохранении объекта '{}'", object), id.error()));
  record["id"] = Value(*id);
  record["_type"] = Value(object);
  return Value(true);
}

}  // namespace vorn::functions
