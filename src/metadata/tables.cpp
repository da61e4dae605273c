/*
 * Derives table names from object names and kinds. Registers and accounting journals get the
 * "Журнал_" prefix, table parts join owner and part with an underscore, and TablesOf lists the
 * tables of one object.
 */
#include "metadata/tables.h"

namespace vorn {

bool IsRegisterKind(const std::string& type) { return type == object_type::kRegister || type == object_type::kAccJournal; }

std::string ObjectTableName(const std::string& name, const std::string& type) {
  return IsRegisterKind(type) ? "Журнал_" + name : name;
}

std::string TablePartTableName(const std::string& owner, const std::string& part) { return owner + "_" + part; }

std::string SqlNameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

std::vector<std::string> TablesOf(const ObjectMetadata& object) {
  const std::string& type = object.Type;
  // A chart of accounts keeps its plain name and gets one table, with no table-part tables.
  if (IsRegisterKind(type) || type == object_type::kChartOfAccounts) return {ObjectTableName(object.Name, type)};
  if (type != object_type::kCollection && type != object_type::kDocument) return {};
  std::vector<std::string> tables = {object.Name};
  for (const auto& part : object.TableParts) tables.push_back(TablePartTableName(object.Name, part.Name));
  return tables;
}

}  // namespace vorn
