#pragma once
// A record saved on a user's behalf from a page (the form's «Записать»/«Провести», a row of
// a CSV import): one path, so both check and change a record alike. Inside the one unit of
// engine/document_unit.h: the row condition before and after the write, typed references
// turned into ids of records the user may read, the required fields, the configured save
// rules and the (re)posting with its stock control. A refusal writes nothing.
#include <cstdint>
#include <functional>

#include "core/error.h"
#include "core/value.h"
#include "engine/document_unit.h"
#include "metadata/metadata.h"
#include "web/record_access.h"

namespace vorn::web {

struct RecordSave {
  // kPost and kUnpost for the form's buttons; kKeep re-posts a posted document.
  Posting posting = Posting::kKeep;
  // The stored record this save changes (from the address or the file), 0 for a new one.
  int64_t id = 0;
  // Runs first inside the unit; an error refuses the save.
  std::function<Status()> allowed;
  // Whether header references are resolved too (table-part references always are). A header
  // reference is stored as the record's name whatever is sent; the CSV import keeps the
  // names of its file as written, since its own rows may rename the records they name (a
  // hierarchy imported over itself).
  bool header_references = true;
};

// Saves `record` of `object` as `access`'s user. The rights to create, change and post are
// the caller's to check (their refusals differ between pages), except that a save which
// would re-post a posted document needs "ПРОВЕДЕНИЕ". Leaves the saved state in `record`.
Result<int64_t> SaveAsUser(const ObjectMetadata& object, Record& record, const RecordSave& how,
                           const RecordAccess& access);

}  // namespace vorn::web
