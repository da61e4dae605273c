// Movements of documents: the rows posting writes into registers and journals, and their
// removal when a document is unposted, re-posted or deleted.
#include <fmt/format.h>

#include "core/log.h"
#include "storage/database.h"
#include "storage/storage.h"

namespace vorn::storage {

Status WriteMovement(const std::string& journal, const Record& movement) {
  // One INSERT: inside a posting's transaction it needs no savepoint of its own.
  WriteScope tx;
  if (auto begun = tx.BeginStatement(); !begun) return begun;
  // Date-times are stored as Save stores them; nothing else is changed.
  Record row = movement;
  for (auto& [key, value] : row)
    if (value.IsText())
      if (auto stored = StorageDateTime(value.AsText())) value = Value(std::move(*stored));
  if (auto inserted = insertData(tx.conn(), ResolveTableName(journal), row); !inserted) {
    LogPlain("Storage", fmt::format("Ошибка создания {}: {}", journal, inserted.error().message));
    return std::unexpected(Wrap("ошибка вставки основной записи", inserted.error()));
  }
  return tx.Commit();
}

Status DeleteMovements(const std::string& document, const std::optional<Value>& id) {
  WriteScope tx;
  if (auto begun = tx.Begin(); !begun) return begun;
  for (const char* kind : {object_type::kRegister, object_type::kAccJournal}) {
    for (const auto& journal : GlobalRegistry().GetAllByType(kind)) {
      const std::string table = ResolveTableName(journal.Name);
      // A journal whose table is missing holds no movements.
      if (!columnExists(table, "parent_id")) continue;
      auto deleted = id ? tx.conn().Execute(fmt::format("DELETE FROM {} WHERE parent_type = ? AND parent_id = ?",
                                                        QuoteIdentifier(table)),
                                            {Value(document), *id})
                        : tx.conn().Execute(fmt::format("DELETE FROM {} WHERE parent_type = ?", QuoteIdentifier(table)),
                                            {Value(document)});
      if (!deleted) return std::unexpected(deleted.error());
    }
  }
  return tx.Commit();
}

}  // namespace vorn::storage
