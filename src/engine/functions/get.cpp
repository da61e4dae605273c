#include <cctype>

#include <fmt/format.h>

#include "engine/expression.h"
#include "engine/functions/functions.h"

namespace vorn::functions {
namespace {

// The whole number at the start of the text (after blanks, with an optional sign); 0 when
// there is none, so "2.7" gives 2.
int64_t LeadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int64_t n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (n > (INT64_MAX - 9) / 10) break;
    n = n * 10 + (text[i] - '0');
  }
  return negative ? -n : n;
}

}  // namespace

// ПОЛУЧИТЬ(collection, index or key): an element of a list or an entry of a record.
Result<Value> Get(Context& context, const Args& args) {
  if (args.size() < 2) return Fail("функция ПОЛУЧИТЬ ожидает 2 аргумента: коллекцию и индекс/ключ");
  context.Log("Вызов функции ПОЛУЧИТЬ для ключа/индекса: " + ToText(args[1]));
  const Value& collection = args[0];
  if (collection.IsNull()) return Fail("передана пустая коллекция");
  if (collection.IsList()) {
    const ValueList& list = collection.AsList();
    int64_t index = LeadingInteger(ToText(args[1]));
    if (index >= 0 && index < static_cast<int64_t>(list.size())) return list[static_cast<size_t>(index)];
    const char* what = list.of_records ? "табличной части" : "массива";
    return Fail(fmt::format("индекс {} выходит за границы {} (размер: {})", index, what, list.size()));
  }
  if (collection.IsRecord()) return vorn::Get(collection.AsRecord(), ToText(args[1]));
  return Fail(fmt::format("первый аргумент не является ни массивом, ни словарем (передан тип: {})",
                          typeName(collection)));
}

}  // namespace vorn::functions
