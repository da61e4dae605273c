// Temporary bodies until each storage function lands.
#include "storage/storage.h"

namespace vorn::storage {
namespace {
// Each stub that reports failure builds its error here, so every caller gets the same message
// through the usual Result and Status error path.
Error Pending() { return MakeError("не реализовано"); }
}  // namespace

// Connect always fails and Connected always reports false, so code that checks for a connection
// treats the store as closed.
Status Connect(const std::string&) { return std::unexpected(Pending()); }
void Disconnect() {}
bool Connected() { return false; }
Status SyncSchema(const std::vector<ObjectMetadata>&) { return std::unexpected(Pending()); }
// ResolveTableName returns the name unchanged; TablePartTableName joins owner and part with an
// underscore, so "Заказ" and "Товары" give "Заказ_Товары".
std::string ResolveTableName(const std::string& name) { return name; }
std::string TablePartTableName(const std::string& owner, const std::string& part) { return owner + "_" + part; }
// Wraps the name in double quotes and doubles each embedded quote, so a"b becomes "a""b" and the
// result stays one identifier inside SQL text.
std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}
// Numbers map to REAL and booleans to INTEGER; every other type, references and dates included,
// maps to TEXT.
std::string mapDSLTypeToSQL(const std::string& type) {
  if (type == data_type::kNumber) return "REAL";
  if (type == data_type::kBool) return "INTEGER";
  return "TEXT";
}
bool columnExists(const std::string&, const std::string&) { return false; }
// The member functions forward to the free functions, so they share the same stub results.
Status SqliteStorage::Connect(const std::string& path) { return storage::Connect(path); }
Status SqliteStorage::SyncSchema(const std::vector<ObjectMetadata>& objects) { return storage::SyncSchema(objects); }
Result<int64_t> Save(const std::string&, const Record&) { return std::unexpected(Pending()); }
Result<Record> GetByID(const std::string&, const Value&) { return std::unexpected(Pending()); }
Status DeleteByID(const std::string&, const Value&) { return std::unexpected(Pending()); }
Status ClearTable(const std::string&) { return std::unexpected(Pending()); }
std::optional<int64_t> getIDByName(const std::string&, const std::string&) { return std::nullopt; }
std::string GetSingleName(const std::string&, const Value&) { return ""; }
// Zero is the value the callers read as no id.
int64_t ConvertID(const Value&) { return 0; }
Result<ListResult> ListAdvanced(const std::string&, const std::string&, int64_t, int64_t, const std::string&) {
  return std::unexpected(Pending());
}
Result<std::vector<Record>> ListFlat(const std::string&) { return std::unexpected(Pending()); }
Result<std::vector<Record>> QueryRaw(const std::string&) { return std::unexpected(Pending()); }
Result<std::vector<Record>> Query(const std::string&, const std::vector<Value>&) { return std::unexpected(Pending()); }
Result<int64_t> Exec(const std::string&, const std::vector<Value>&) { return std::unexpected(Pending()); }
std::vector<Record> BuildTree(const std::vector<Record>&, const std::string&) { return {}; }
double GetJournalBalance(const std::string&, const std::string&, const std::map<std::string, Value>&) { return 0; }
std::string GenerateNextNumber(const ObjectMetadata&) { return ""; }
// One is handed out as if every sequence were still unused.
int64_t getNextSequence(const std::string&, const std::string&, const std::string&) { return 1; }
Status WithTransaction(const std::function<Status()>& body) { return std::unexpected(Pending()); }

}  // namespace vorn::storage
