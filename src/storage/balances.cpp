// Register balances.
#include <fmt/format.h>

#include "storage/database.h"
#include "storage/storage.h"

namespace vorn::storage {

double GetJournalBalance(const std::string& reg, const std::string& resource,
                         const std::map<std::string, Value>& dimensions) {
  std::string where;
  std::vector<Value> params;
  for (const auto& [name, value] : dimensions) {
    if (value.IsNull() || (value.IsText() && value.AsText().empty())) continue;
    where += (params.empty() ? "WHERE " : " AND ") + QuoteIdentifier(name) + " = ?";
    params.push_back(value);
  }
  ReadScope scope;
  if (!scope.Open()) return 0;
  auto stmt = scope.conn().Prepare(fmt::format("SELECT SUM(_type * {}) FROM {} {}", QuoteIdentifier(resource),
                                               QuoteIdentifier(ResolveTableName(reg)), where));
  if (!stmt || !stmt->Bind(params)) return 0;
  auto step = stmt->Step();
  if (!step || !*step || sqlite3_column_type(stmt->get(), 0) == SQLITE_NULL) return 0;
  return sqlite3_column_double(stmt->get(), 0);
}

}  // namespace vorn::storage
