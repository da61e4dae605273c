/*
 * Builds the in-memory record that СОЗДАТЬ returns. The object is looked up in the registry, the
 * record is tagged with "_type", and each declared field gets its default or an empty text.
 */
#include <fmt/format.h>

#include "core/datetime.h"
#include "engine/functions/functions.h"

namespace vorn::functions {

// СОЗДАТЬ(object): a new record of the object with its field defaults (nothing is written).
Result<Value> Create(Context& context, const Args& args) {
  if (args.empty()) return Fail("функция СОЗДАТЬ ожидает 1 аргумент: имя объекта");
  std::string name = ToText(args[0]);
  context.Log(fmt::format("Вызов функции СОЗДАТЬ для объекта '{}'", name));
  auto object = context.Registry.Find(name);
  if (!object) return Fail(fmt::format("объект '{}' не найден в реестре", name));
  Record record;
  record["_type"] = Value(name);
  for (const auto& field : object->Fields) {
    // A field without a default gets an empty text, not null.
    Value value{std::string()};
    if (field.Default) {
      std::string text = ToText(*field.Default);
      // The two date markers are replaced by the time of the call; any other default is copied as
      // it stands.
      if (text == "ТЕКУЩАЯ_ДАТА_ВРЕМЯ") value = Value(FormatDateTime(Now(), "%Y-%m-%d %H:%M:%S"));
      else if (text == "ТЕКУЩАЯ_ДАТА") value = Value(FormatDateTime(Now(), "%Y-%m-%d"));
      else value = *field.Default;
    }
    record[field.Name] = std::move(value);
  }
  return Value(std::move(record));
}

}  // namespace vorn::functions
