/*
 * Builds the settings record from the fields of "SystemSettings": each field takes its default, or
 * empty text, and a number field whose text default parses, e.g. "10", becomes a number.
 */
#include "engine/settings.h"

#include "core/numbers.h"

namespace vorn {

Record SettingsValues(const Registry& registry) {
  Record values;
  auto [settings, found] = registry.Get("SystemSettings");
  if (!found) return values;
  for (const FieldMetadata& field : settings.Fields) {
    Value value = field.Default.value_or(Value(""));
    if (field.Type == data_type::kNumber && value.IsText())
      if (auto number = ParseReal(value.AsText())) value = Value(*number);
    values[field.Name] = std::move(value);
  }
  return values;
}

}  // namespace vorn
