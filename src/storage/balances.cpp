// Register balances.
#include <fmt/format.h>

#include "storage/balances.h"
#include "storage/database.h"
#include "storage/sql_text.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace {

bool Empty(const Value& value) { return value.IsNull() || (value.IsText() && value.AsText().empty()); }

// SUM(_type * resource) over the rows that pass `where`; 0 when none.
Result<double> SumMovements(const std::string& reg, const std::string& resource, const std::string& where,
                            const std::vector<Value>& params) {
  ReadScope scope;
  if (auto opened = scope.Open(); !opened) return std::unexpected(opened.error());
  auto stmt = scope.conn().Prepare(fmt::format("SELECT SUM(_type * {}) FROM {} {}", QuoteIdentifier(resource),
                                               QuoteIdentifier(ResolveTableName(reg)), where));
  if (!stmt) return std::unexpected(stmt.error());
  if (auto bound = stmt->Bind(params); !bound) return std::unexpected(bound.error());
  auto step = stmt->Step();
  if (!step) return std::unexpected(step.error());
  if (!*step || sqlite3_column_type(stmt->get(), 0) == SQLITE_NULL) return 0.0;
  return sqlite3_column_double(stmt->get(), 0);
}

// A dimension equal to `value`, an empty value matching null and "" alike.
void AddExactCondition(std::string& where, std::vector<Value>& params, const std::string& name, const Value& value) {
  where += where.empty() ? "WHERE " : " AND ";
  if (Empty(value)) {
    where += fmt::format("({0} IS NULL OR {0} = '')", QuoteIdentifier(name));
  } else {
    where += QuoteIdentifier(name) + " = ?";
    params.push_back(value);
  }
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
  return SumMovements(reg, resource, where, params).value_or(0);
}

double GetMovementBalance(const std::string& reg, const std::string& resource,
                          const std::map<std::string, Value>& dimensions) {
  return MovementBalance(reg, resource, dimensions).value_or(0);
}

Result<double> MovementBalance(const std::string& reg, const std::string& resource,
                               const std::map<std::string, Value>& dimensions) {
  std::string where;
  std::vector<Value> params;
  for (const auto& [name, value] : dimensions) AddExactCondition(where, params, name, value);
  return SumMovements(reg, resource, where, params);
}

Result<std::vector<DimensionSum>> SumDocumentMovements(const std::string& reg, const std::string& resource,
                                                       const std::vector<std::string>& dimensions,
                                                       const std::string& document, const std::optional<Value>& id) {
  const std::string table = ResolveTableName(reg);
  if (!columnExists(table, "parent_id")) return std::vector<DimensionSum>{};
  // Null and "" are one empty value: grouped together, read back as "".
  std::vector<std::string> columns;
  for (size_t i = 0; i < dimensions.size(); ++i)
    columns.push_back(fmt::format("COALESCE({}, '') AS d{}", QuoteIdentifier(dimensions[i]), i));
  std::vector<Value> params{Value(document)};
  std::string where = "WHERE parent_type = ?";
  if (id) {
    where += " AND parent_id = ?";
    params.push_back(*id);
  }
  std::string group;
  for (size_t i = 0; i < dimensions.size(); ++i) group += (i == 0 ? " GROUP BY " : ", ") + fmt::format("d{}", i);
  columns.push_back(fmt::format("SUM(_type * {}) AS s", QuoteIdentifier(resource)));
  auto rows = Query(fmt::format("SELECT {} FROM {} {}{}", Join(columns, ", "), QuoteIdentifier(table), where, group),
                    params);
  if (!rows) return std::unexpected(rows.error());
  std::vector<DimensionSum> sums;
  for (const auto& row : *rows) {
    DimensionSum sum;
    for (size_t i = 0; i < dimensions.size(); ++i) sum.values.push_back(Get(row, fmt::format("d{}", i)));
    const Value& total = Get(row, "s");
    sum.sum = total.IsInt() ? double(total.AsInt()) : total.IsReal() ? total.AsReal() : 0;
    sums.push_back(std::move(sum));
  }
  return sums;
}

}  // namespace vorn::storage
