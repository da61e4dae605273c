#pragma once
// Posting: turning a saved document into movements of accumulation registers and entries of
// accounting journals, by the document's posting rules (ДВИЖЕНИЕ), with stock control for
// registers that forbid negative balances.
//
// A posting runs in one write transaction together with the removal of the document's
// earlier movements: it writes all its movements, or on any failure (a missing balance, a
// storage error) leaves the earlier movements exactly as they were. Postings are serialised
// by that transaction, so the balance a posting checks cannot be drawn on by another
// posting before it commits.
#include <string>

#include "core/error.h"
#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn {

// Posts the saved document `data` (with its "id" and its table parts as lists of records).
// Errors: "попытка проведения документа без ID", "Недостаточно остатка%s на складе: ...",
// the storage error of a movement.
Status ExecutePosting(const Record& data, const ObjectMetadata& object);

// Removes the document's movements from every register and journal (those of its posting
// rules and those its ДВИЖЕНИЕ statements wrote). Fails only on a storage error.
Status ExecuteUnposting(const Record& data, const ObjectMetadata& object);

// Writes one movement of kind `kind` (1 receipt, -1 outflow, 0 accounting entry) into the
// journal of `movement`, its columns resolved from the document and the table-part `row`
// (null for a header movement).
Status SaveMovement(const Value& document_id, const std::string& document, int kind, const Record& data,
                    const Record* row, const MovementMetadata& movement);

// The value a mapping's source gives for one movement: "Представление", a quoted text, a
// number (decimal comma allowed), a field of the document or of the row (references turned
// into the referenced record's display name), or the source text itself.
Value ResolveMappingValue(const std::string& source, const std::string& document, const Record& data,
                          const Record* row);

// The display of a reference held by `field` of `object` (a header field or a table-part
// column of type "ВЫБОР"): the referenced record's name for the sub-field "", "Наименование"
// or "Номер", its presentation text for "Представление"; null when `field` is no reference.
Value resolveReferenceValue(const std::string& object, const std::string& field, const Value& value,
                            const std::string& sub);

// "Накладная № 000012 от 01.05.2024 10:30": the document's name, number (else id) and date.
std::string documentPresentation(const std::string& document, const Record& data);

// The rows of a table-part value: the elements that are records of a list; none otherwise.
ValueList recordRows(const Value& value);

}  // namespace vorn
