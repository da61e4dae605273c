#include "engine/document_unit.h"

#include <fmt/format.h>

#include "engine/balance_control.h"
#include "engine/logic.h"
#include "engine/posting.h"
#include "metadata/tables.h"
#include "storage/storage.h"

namespace vorn {
namespace {

bool Blank(const Value& id) {
  return id.IsNull() || (id.IsText() && (id.AsText().empty() || id.AsText() == "0" || id.AsText() == "<nil>")) ||
         (id.IsNumber() && storage::ConvertID(id) == 0);
}

bool IsDocument(const ObjectMetadata& object) { return object.Type == object_type::kDocument; }

std::unexpected<Error> Refusal(const std::string& prefix, const Error& error) { return Fail(prefix + error.message); }

// A failed read of what is stored refuses the work: taken for "nothing stored", it would let a
// save write a posted document as unposted with its movements kept, or a delete leave them.
std::unexpected<Error> ReadFailure(const ObjectMetadata& object, const Value& id, const Error& error) {
  return Fail(fmt::format("ошибка чтения объекта '{}' с ID {}: {}", object.Name, ToText(id), error.message));
}

// The stored record, or nothing when there is none under `id`.
Result<std::optional<Record>> Stored(const ObjectMetadata& object, const Value& id) {
  if (Blank(id)) return std::nullopt;
  auto stored = storage::FindByID(object.Name, id);
  if (!stored) return ReadFailure(object, id, stored.error());
  return stored;
}

// The id and posted flag of the stored document, or nothing when there is none under `id`:
// all a save needs to know of it.
Result<std::optional<Record>> StoredState(const ObjectMetadata& object, const Value& id) {
  if (Blank(id)) return std::nullopt;
  auto state = storage::ReadDocumentState(ObjectTableName(object.Name, object.Type), id);
  if (!state) return ReadFailure(object, id, state.error());
  return state;
}

// Runs `remove`, which takes movements of document `document` `id` away, and refuses what
// that leaves below zero in a controlled balance.
Status RemoveMovements(const std::string& document, const std::optional<Value>& id,
                       const std::function<Status()>& remove) {
  auto guard = BalanceGuard::Take(document, id);
  if (!guard) return std::unexpected(guard.error());
  if (auto removed = remove(); !removed) return removed;
  return guard->Check(id);
}

Result<int64_t> SaveUnit(const ObjectMetadata& object, Value& data, const DocumentSave& how) {
  Record& record = data.AsRecord();
  if (how.prepare)
    if (auto prepared = how.prepare(record); !prepared) return std::unexpected(prepared.error());
  const bool document = IsDocument(object);
  std::optional<Record> stored;
  if (document) {
    auto state = StoredState(object, Get(record, "id"));
    if (!state) return std::unexpected(state.error());
    stored = std::move(*state);
  }
  const bool was_posted = stored && DocumentPosted(*stored);
  const bool post = document && (how.posting == Posting::kPost || (how.posting == Posting::kKeep && was_posted));
  if (post && !how.may_post) return Fail("Доступ запрещен: нет прав на проведение");
  std::optional<BalanceGuard> guard;
  if (document) {
    auto taken = BalanceGuard::Take(object.Name, stored ? Get(*stored, "id") : Value());
    if (!taken) return std::unexpected(taken.error());
    guard = std::move(*taken);
  }

  if (was_posted && !post) {
    if (auto removed = ExecuteUnposting(*stored, object); !removed)
      return Refusal("Ошибка распроведения при записи: ", removed.error());
  }
  const std::vector<std::string> user{how.login};
  if (how.run_save_rules) {
    if (auto done = ExecuteLogic("ПЕРЕД_СОХРАНЕНИЕМ", data, object, user); !done)
      return Refusal("Ошибка перед сохранением: ", done.error());
    if (auto done = ExecuteLogic("ПРИ_СОХРАНЕНИИ", data, object, user); !done)
      return Refusal("Ошибка сохранения: ", done.error());
  }
  if (how.before_write)
    if (auto ready = how.before_write(record); !ready) return std::unexpected(ready.error());
  // The posted flag is the system's: whatever the sender or a rule put there, it is set to
  // what this save makes of the document.
  if (document) record["_posted"] = Value(post ? 1 : 0);
  auto id = storage::SaveInUnit(object, record);
  if (!id) return id;
  if (post) {
    if (auto posted = ExecutePosting(record, object); !posted)
      return Refusal("Ошибка проведения: ", posted.error());
    if (auto done = ExecuteLogic("ПРИ_ПРОВЕДЕНИИ", data, object, user); !done)
      return Refusal("Ошибка обработки ПРОВЕДЕНИЯ: ", done.error());
  }
  // What the save took away from controlled balances (a receipt re-posted with fewer rows or
  // unposted by the save) is checked like an outflow.
  if (guard)
    if (auto checked = guard->Check(Value(*id)); !checked)
      return Refusal(post ? "Ошибка проведения: " : "Ошибка распроведения при записи: ", checked.error());
  if (how.check_written)
    if (auto allowed = how.check_written(*id); !allowed) return std::unexpected(allowed.error());
  return id;
}

}  // namespace

bool DocumentPosted(const Record& stored) {
  const Value& flag = Get(stored, "_posted");
  if (flag.IsInt()) return flag.AsInt() == 1;
  if (flag.IsBool()) return flag.AsBool();
  if (flag.IsText()) return flag.AsText() == "1" || flag.AsText() == "true" || flag.AsText() == "ИСТИНА";
  return false;
}

Result<int64_t> SaveDocument(const ObjectMetadata& object, Record& record, const DocumentSave& how) {
  // The rules change the record in place through "data"; the caller gets it back as saved.
  Value data(std::move(record));
  Result<int64_t> saved = Fail("запись не выполнена");  // replaced by the unit
  auto unit = storage::WithTransaction([&]() -> Status {
    saved = SaveUnit(object, data, how);
    if (!saved) return std::unexpected(saved.error());
    return Ok();
  });
  record = std::move(data.AsRecord());
  if (!saved) return saved;
  if (!unit) return std::unexpected(unit.error());
  return saved;
}

Status UnpostDocument(const ObjectMetadata& object, const Value& id, const std::string& login,
                      const std::function<Status()>& allowed) {
  return storage::WithTransaction([&]() -> Status {
    if (allowed)
      if (auto granted = allowed(); !granted) return granted;
    auto found = Stored(object, id);
    if (!found) return std::unexpected(found.error());
    std::optional<Record>& stored = *found;
    if (!stored) return Ok();
    if (DocumentPosted(*stored)) {
      auto removed = RemoveMovements(object.Name, Get(*stored, "id"), [&] { return ExecuteUnposting(*stored, object); });
      if (!removed) return Refusal("Ошибка распроведения: ", removed.error());
      auto flag = storage::Save(object.Name, Record{{"id", Get(*stored, "id")}, {"_posted", Value(0)}});
      if (!flag) return Refusal("Ошибка обновления статуса: ", flag.error());
    }
    if (auto done = ExecuteLogic("ПРИ_ОТМЕНЕ", Value(std::move(*stored)), object, {login}); !done)
      return Refusal("Ошибка обработки ОТМЕНЫ: ", done.error());
    return Ok();
  });
}

Result<bool> DeleteDocument(const ObjectMetadata& object, const Value& id, const std::function<Status()>& allowed) {
  bool deleted = true;
  auto unit = storage::WithTransaction([&]() -> Status {
    if (allowed)
      if (auto granted = allowed(); !granted) return granted;
    auto found = Stored(object, id);
    if (!found) return std::unexpected(found.error());
    const std::optional<Record>& stored = *found;
    if (stored && IsDocument(object) && DocumentPosted(*stored)) {
      deleted = false;
      return Ok();
    }
    if (stored && IsDocument(object)) {
      const Value& stored_id = Get(*stored, "id");
      auto removed = RemoveMovements(object.Name, stored_id, [&] { return storage::DeleteMovements(object.Name, stored_id); });
      if (!removed) return removed;
    }
    return storage::DeleteByID(object.Name, id);
  });
  if (!unit) return std::unexpected(unit.error());
  return deleted;
}

Status ClearDocuments(const ObjectMetadata& object) {
  return storage::WithTransaction([&]() -> Status {
    if (IsDocument(object)) {
      auto removed = RemoveMovements(object.Name, std::nullopt,
                                     [&] { return storage::DeleteMovements(object.Name, std::nullopt); });
      if (!removed) return removed;
    }
    return storage::ClearTable(object.Name);
  });
}

}  // namespace vorn
