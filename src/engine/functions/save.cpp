#include <fmt/format.h>

#include "engine/document_unit.h"
#include "engine/functions/functions.h"
#include "metadata/registry.h"
#include "storage/storage.h"

namespace vorn::functions {

// ЗАПИСАТЬ(record): saves a record obtained from СОЗДАТЬ, НАЙТИ or ПРОЧИТАТЬ (its "_type"
// names the object) and leaves the saved id, number and dates in it.
Result<Value> Save(Context& context, const Args& args) {
  if (args.empty()) return Fail("функция ЗАПИСАТЬ ожидает 1 аргумент: объект");
  if (!args[0].IsRecord()) return Fail("аргумент функции ЗАПИСАТЬ должен быть объектом (словарем)");
  Record& record = args[0].AsRecord();
  auto type = record.find("_type");
  if (type == record.end()) return Fail("невозможно сохранить объект: неизвестен тип (отсутствует _type)");
  std::string object = ToText(type->second);
  record.erase(type);
  context.Log(fmt::format("Вызов функции ЗАПИСАТЬ для объекта '{}'", object));
  // The record afterwards holds what was saved (id, generated number, stored dates); a
  // posted document is re-posted with its new content in the same unit.
  auto meta = GlobalRegistry().Find(object);
  DocumentSave keep;
  keep.login = context.User;
  auto id = meta ? SaveDocument(*meta, record, keep) : storage::SaveInPlace(object, record);
  if (!id) return Fail(Wrap(fmt::format("ошибка при сохранении объекта '{}'", object), id.error()));
  record["_type"] = Value(object);
  return Value(true);
}

}  // namespace vorn::functions
