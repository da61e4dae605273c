#pragma once
// Balances of registers per combination of dimension values. A register under balance
// control keeps running totals (one row per combination of its dimension values, the sum of
// _type * resource for each resource), kept by triggers in the transaction of every change
// of its movements, so that its balances are read without summing its history. The plain
// balance look-ups are in storage.h.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn::storage {

class Connection;

// GetMovementBalance, with a failing query as an error instead of 0.
Result<double> MovementBalance(const std::string& reg, const std::string& resource,
                               const std::map<std::string, Value>& dimensions);

// MovementBalance of one register's resource by a fixed set of dimensions, its SQL made
// once (for the many balances a posting or a balance guard reads). The registry's version
// of the register is the one of the query's making.
class BalanceQuery {
 public:
  BalanceQuery(std::string reg, std::string resource, std::vector<std::string> dimensions);
  // MovementBalance(reg, resource, dimensions); `dimensions` normally holds exactly the
  // query's dimensions, none of them empty (otherwise it is read as MovementBalance reads it).
  Result<double> Read(const std::map<std::string, Value>& dimensions) const;

 private:
  std::string reg_, resource_;
  std::vector<std::string> dimensions_;  // sorted, as a map of them is
  std::string totals_sql_;               // empty when the running totals cannot answer
  std::string movements_sql_;
};

// One combination of a register's dimension values and a sum of a resource over it.
struct DimensionSum {
  std::vector<Value> values;  // in the order of the dimensions asked for; empty as ""
  double sum = 0;
};

// Per combination of `dimensions`, SUM(_type * resource) of the movements that document
// `document` record `id` (without `id`, every document of that name) holds in `reg`.
// None when the register has no table yet.
Result<std::vector<DimensionSum>> SumDocumentMovements(const std::string& reg, const std::string& resource,
                                                       const std::vector<std::string>& dimensions,
                                                       const std::string& document, const std::optional<Value>& id);

// The table of running totals of the register table `register_table`.
std::string RunningTotalsTable(const std::string& register_table);

// Builds (from the movements) the running totals of register `reg`, stored in `table`, and
// the triggers that keep them, when the register is under balance control and they are
// missing or no longer fit its fields; drops them when it is not under control. true when
// the totals were built anew. The schema is left untouched when nothing changed. Run inside
// the transaction of the register's synchronisation: on an error that transaction must be
// rolled back, so totals never exist without the triggers that keep them.
// The totals are kept per combination of the dimensions that the movement rules of
// `objects` (every configured object) map into the register.
Result<bool> syncRunningTotals(Connection& conn, const ObjectMetadata& reg, const std::string& table,
                               const std::vector<ObjectMetadata>& objects);

}  // namespace vorn::storage
