#pragma once
// Balances of registers per combination of dimension values, for the balance control of
// changes that take movements away (engine/balance_control). The plain balance look-ups
// are in storage.h.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/value.h"

namespace vorn::storage {

// GetMovementBalance, with a failing query as an error instead of 0.
Result<double> MovementBalance(const std::string& reg, const std::string& resource,
                               const std::map<std::string, Value>& dimensions);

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

}  // namespace vorn::storage
