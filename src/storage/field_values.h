#pragma once
// Values of typed fields in the one form they are stored in.
#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn::storage {

// `record` with the values of its typed fields and table-part columns in their stored
// form: "БУЛЕВО" as 0 or 1 (core/flag.h), "ДАТА" as year-month-day without a time (read
// from «15.12.2026», «15.12.2026 12:00» or a stored date-time). `Save` applies it.
Record WithStoredFieldValues(const ObjectMetadata* object, Record record);

}  // namespace vorn::storage
