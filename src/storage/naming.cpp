// How configured names become table names and SQL text.
#include "metadata/registry.h"
#include "metadata/tables.h"
#include "storage/object_info.h"
#include "storage/sql_text.h"
#include "storage/storage.h"

namespace vorn::storage {

void AppendQuotedIdentifier(std::string& out, std::string_view name) {
  out += '"';
  // Each double quote is copied and then doubled, so a"b becomes "a""b".
  for (size_t quote = name.find('"'); quote != std::string_view::npos; quote = name.find('"')) {
    out.append(name.substr(0, quote + 1));
    out += '"';
    name.remove_prefix(quote + 1);
  }
  out.append(name);
  out += '"';
}

std::string QuoteIdentifier(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  AppendQuotedIdentifier(out, name);
  return out;
}

std::string ResolveTableName(const std::string& name) {
  auto object = GlobalRegistry().Find(name);
  // A name not found in the registry is used as the table name unchanged.
  return object ? ObjectTableName(name, object->Type) : name;
}

ObjectInfo LookUp(const std::string& name) { return ObjectInfo{name, GlobalRegistry().Find(name)}; }

std::string ObjectInfo::Table() const { return meta ? ObjectTableName(name, meta->Type) : name; }

// The name column is Наименование, then Номер, falling back to id when the metadata has neither or
// is missing.
std::string_view ObjectInfo::NameColumn() const {
  if (!meta) return "id";
  if (meta->FindField("Наименование")) return "Наименование";
  if (meta->FindField("Номер")) return "Номер";
  return "id";
}

// Numbers map to REAL and booleans to INTEGER; every other type is stored as TEXT.
std::string mapDSLTypeToSQL(const std::string& type) {
  if (type == data_type::kNumber) return "REAL";
  if (type == data_type::kBool) return "INTEGER";
  return "TEXT";
}

}  // namespace vorn::storage
