#pragma once
// Balance control (КОНТРОЛЬ_ОСТАТКОВ) of changes that take movements away. Posting checks an
// outflow row by row before writing it; taking an inflow back (unposting or deleting a
// receipt, re-posting it with fewer or other rows, emptying a list of documents) lowers a
// balance just the same and is checked here, together with everything else a unit changed:
// a guard taken before the document's movements change is checked before the unit commits,
// and refuses when a controlled balance that the change lowered ends below zero.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/value.h"
#include "metadata/metadata.h"
#include "storage/balances.h"

namespace vorn {

// Quantities and amounts are compared and shown to a millionth: finer than anything stored
// (quantities carry three decimals, amounts two), coarse enough to drop the binary error of
// summing reals (0.3 − 0.1 − 0.1 is 0.1, not 0.09999999999999998).
double AtStoredPrecision(double quantity);

// The resource a register's balance control watches: its first resource, else "Количество".
std::string ControlledResource(const ObjectMetadata& journal);

class BalanceGuard {
 public:
  // Remembers what the movements of document `document` record `id` hold in every register
  // under balance control (`id` null: a new document, nothing; no `id`: every document of
  // that name).
  static Result<BalanceGuard> Take(const std::string& document, const std::optional<Value>& id);

  // Compares with what the movements hold now (the document now being `id`): every
  // combination of dimension values whose balance the change lowered must not be below zero.
  // The error names the register, the combination, the decrease, what was there and the
  // shortfall.
  Status Check(const std::optional<Value>& id) const;

 private:
  struct Combination {
    std::vector<Value> values;  // the dimension values, in the order of the register's dimensions
    double before = 0;          // the documents' own sum before the change
    double after = 0;           // and after it
  };
  using Sums = std::map<std::vector<std::string>, Combination>;
  // A register under balance control, as the guard watches it.
  struct Controlled {
    std::string name;
    std::string resource;
    std::vector<std::string> dimensions;
    storage::BalanceQuery balance;  // of `resource` by exactly `dimensions`
  };

  // The documents' sums per combination, added into `sums` as `before` or `after`.
  Status Read(const std::optional<Value>& id, bool before, std::map<std::string, Sums>& sums) const;

  std::string document_;
  std::vector<Controlled> registers_;  // listed once, when the guard is taken
  std::map<std::string, Sums> sums_;   // per register
};

}  // namespace vorn
