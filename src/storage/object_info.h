#pragma once
// A configured object as storage sees it: its metadata when registered, its table, and
// the column that names its records.
#include <memory>
#include <string>
#include <string_view>

#include "metadata/metadata.h"

namespace vorn::storage {

struct ObjectInfo {
  std::string name;
  std::shared_ptr<const ObjectMetadata> meta;  // null when the name is not registered

  // "Журнал_" + name for registers and journals, the name otherwise.
  std::string Table() const;
  // "Наименование" when the object has that field, else "Номер", else "id".
  std::string_view NameColumn() const;
};

ObjectInfo LookUp(const std::string& name);

}  // namespace vorn::storage
