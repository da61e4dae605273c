#pragma once
// How list and report pages show the values of a row: document numbers with their posting
// mark, file fields as picture icons, register rows' documents as links to the document
// and amounts with two decimals.
#include <string>
#include <vector>

#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn::web {

// The key under which a decorated record lists (as a record of `true`s) the keys whose
// value has become markup; every other value is escaped by the template as usual.
inline constexpr const char* kMarkupKeys = "_markup";

// Decorates every key of each row (and of the rows under "_children"): "Номер" of a document
// record that has "_posted", the object's "ФАЙЛ" fields, "Документ" of a row that names its
// "parent_type" and "parent_id", and keys containing one of `amount_fragments` (lower case)
// whose value reads as a number (a decimal comma allowed). Texts put into markup are
// escaped; stored markup is never passed through.
void DecorateRows(std::vector<Record>& rows, const ObjectMetadata& object,
                  const std::vector<std::string>& amount_fragments);

}  // namespace vorn::web
