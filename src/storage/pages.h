#pragma once
// Pages of lists and of queries: the order a list opens in, and a query's page read
// together with the number of all its rows.
#include <cstdint>
#include <optional>
#include <string>

#include "storage/storage.h"

namespace vorn::storage {

// The order a list of `object` opens in: documents newest first, catalogues by name,
// anything else by id. Its column is indexed (SyncSchema), so the first pages of a large
// table are read without sorting every row.
ListOrder OpeningOrder(const ObjectMetadata& object);

// One page (`limit` rows from `offset`) of a reading query's rows with the number of all
// its rows, both from one run of the query. nullopt when it cannot be read so (it fails,
// writes, controls transactions, or reading it as a subquery would rename its columns, as
// it does repeated names; a page beyond the end): the caller then counts and pages it with
// two statements.
std::optional<ListResult> QueryPageWithTotal(const std::string& sql, int64_t limit, int64_t offset);

}  // namespace vorn::storage
