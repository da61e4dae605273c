// Register balances.
#include <fmt/format.h>

#include "storage/database.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace {

bool Empty(const Value& value) { return value.IsNull() || (value.IsText() && value.AsText().empty()); }

// SUM(_type * resource) over the rows that pass `where`; 0 when none or on failure.
double SumMovements(const std::string& reg, const std::string& resource, const std::string& where,
                    const std::vector<Value>& params) {
  ReadScope scope;
  if (!scope.Open()) return 0;
  auto stmt = scope.conn().Prepare(fmt::format("SELECT SUM(_type * {}) FROM {} {}", QuoteIdentifier(resource),
                                               QuoteIdentifier(ResolveTableName(reg)), where));
  if (!stmt || !stmt->Bind(params)) return 0;
  auto step = stmt->Step();
  if (!step || !*step || sqlite3_column_type(stmt->get(), 0) == SQLITE_NULL) return 0;
  return sqlite3_column_double(stmt->get(), 0);
}

}  // namespace

double GetJournalBalance(const std::string& reg, const std::string& resource,
                         const std::map<std::string, Value>& dimensions) {
  std::string where;
  std::vector<Value> params;
  for (const auto& [name, value] : dimensions) {
    if (Empty(value)) continue;
    where += (params.empty() ? "WHERE " : " AND ") + QuoteIdentifier(name) + " = ?";
    params.push_back(value);
  }
  return SumMovements(reg, resource, where, params);
}

double GetMovementBalance(const std::string& reg, const std::string& resource,
                          const std::map<std::string, Value>& dimensions) {
  std::string where;
  std::vector<Value> params;
  for (const auto& [name, value] : dimensions) {
    where += where.empty() ? "WHERE " : " AND ";
    if (Empty(value)) {
      where += fmt::format("({0} IS NULL OR {0} = '')", QuoteIdentifier(name));
    } else {
      where += QuoteIdentifier(name) + " = ?";
      params.push_back(value);
    }
  }
  return SumMovements(reg, resource, where, params);
}

}  // namespace vorn::storage
