#pragma once
// A document and its movements change together. Every save, post, unpost and delete of a
// record from outside (the form page, the CSV import, configured endpoints, ЗАПИСАТЬ) goes
// through these functions, each of which runs as ONE write transaction: reading the stored
// posted state, the configured rules, the record with its table parts, the removal of old
// movements, the new movements with their stock control, the ПРИ_ПРОВЕДЕНИИ rules and the
// posted flag all land, or none of them does. The write transaction also serialises these
// steps against every other writer of the database, so two requests on one document cannot
// interleave (a SAVE between another request's read of "_posted" and its posting).
//
// Consequences callers rely on:
//  - "_posted" is written only here; a value sent from outside is ignored;
//  - a posted document holds exactly the movements of its saved rows, an unposted or
//    deleted one none;
//  - a refused posting (rights, stock, a failing rule) writes nothing at all, not even the
//    record's new content;
//  - movements taken away (unposting, deleting, re-posting with fewer or other rows) are
//    checked against balance control like an outflow (engine/balance_control);
//  - outgoing HTTP requests of the rules are refused while the transaction is open (they
//    would hold every writer of the process), see HTTP_ЗАПРОС.
#include <functional>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn {

// What saving does with the document's posting.
enum class Posting {
  kUnpost,  // the form's «Записать»: a posted document loses its movements and is saved unposted
  kPost,    // the form's «Провести»: saved and (re)posted
  kKeep,    // import, endpoints, ЗАПИСАТЬ: a posted document is re-posted, an unposted one stays so
};

struct DocumentSave {
  static DocumentSave With(Posting posting) {
    DocumentSave how;
    how.posting = posting;
    return how;
  }
  Posting posting = Posting::kKeep;
  // The form page's rules ПЕРЕД_СОХРАНЕНИЕМ and ПРИ_СОХРАНЕНИИ (with their save checks).
  bool run_save_rules = false;
  std::string login;
  // Whether the document may be (re)posted by this save; a save that would post it without
  // the right is refused with "Доступ запрещен: нет прав на проведение".
  bool may_post = true;
  // Runs first inside the transaction (the form page turns typed reference names into ids
  // there, creating missing reference records, which a refused save then does not keep).
  // An error refuses the save.
  std::function<Status(Record&)> prepare;
  // Runs after the save rules, before the record is written, with the record as it will be
  // written (the form's required fields); an error refuses the save.
  std::function<Status(const Record&)> before_write;
  // Runs last inside the transaction with the saved id, after the movements and the rules:
  // an error (the user's row condition no longer shows the row) rolls back the whole unit.
  std::function<Status(int64_t)> check_written;
};

// Whether a stored "_posted" says posted: 1, true, "1", "true" or "ИСТИНА".
bool DocumentPosted(const Record& stored);

// Saves `record` of `object` (no "id", or "", "0": a new record) as one unit, and leaves in
// `record` the state as saved: its id, generated number, stored date-times. Errors carry
// the text to show: the rule errors "Ошибка перед сохранением: ...", "Ошибка сохранения:
// ...", the storage error alone, "Ошибка распроведения при записи: ...", "Ошибка
// проведения: ...", "Ошибка обработки ПРОВЕДЕНИЯ: ...".
Result<int64_t> SaveDocument(const ObjectMetadata& object, Record& record, const DocumentSave& how);

// Cancels the posting of stored record `id` (when posted) and runs ПРИ_ОТМЕНЕ, as one unit.
// A missing record is no error. Errors: "Ошибка распроведения: ...", "Ошибка обновления
// статуса: ...", "Ошибка обработки ОТМЕНЫ: ...". `allowed`, when given, runs first inside
// the transaction; its error refuses the unposting.
Status UnpostDocument(const ObjectMetadata& object, const Value& id, const std::string& login,
                      const std::function<Status()>& allowed = {});

// Deletes record `id` with its table parts and any movements left under it, as one unit.
// A posted document is not deleted: false. A missing record is no error (true). `allowed`,
// when given, runs first inside the transaction; its error refuses the delete.
Result<bool> DeleteDocument(const ObjectMetadata& object, const Value& id,
                            const std::function<Status()>& allowed = {});

// Empties the object (ClearTable) and removes the movements of all its documents, inside
// the caller's transaction when there is one.
Status ClearDocuments(const ObjectMetadata& object);

}  // namespace vorn
