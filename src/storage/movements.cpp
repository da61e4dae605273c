// Movements of documents: the rows posting writes into registers and journals, and their
// removal when a document is unposted, re-posted or deleted.
#include <fmt/format.h>

#include "core/log.h"
#include "metadata/registry.h"
#include "metadata/tables.h"
#include "storage/database.h"
#include "storage/storage.h"

namespace vorn::storage {

Result<std::optional<Statement>> PrepareOnMovements(Connection& conn, const std::string& table, const std::string& sql) {
  auto stmt = conn.Prepare(sql);
  if (stmt) return std::optional<Statement>(std::move(*stmt));
  if (!columnExists(table, "parent_id")) return std::optional<Statement>();
  return std::unexpected(stmt.error());
}

Status WriteMovement(const std::string& journal, Record movement) {
  // One INSERT: inside a posting's transaction it needs no savepoint of its own.
  WriteScope tx;
  if (auto begun = tx.BeginStatement(); !begun) return begun;
  // Date-times are stored as Save stores them; nothing else is changed.
  Record row = std::move(movement);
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
    for (const auto& journal : GlobalRegistry().FindAllByType(kind)) {
      const std::string table = ObjectTableName(journal->Name, journal->Type);
      auto stmt = PrepareOnMovements(
          tx.conn(), table,
          id ? fmt::format("DELETE FROM {} WHERE parent_type = ? AND parent_id = ?", QuoteIdentifier(table))
             : fmt::format("DELETE FROM {} WHERE parent_type = ?", QuoteIdentifier(table)));
      if (!stmt) return std::unexpected(stmt.error());
      if (!*stmt) continue;
      if (auto bound = (*stmt)->Bind(id ? std::vector<Value>{Value(document), *id} : std::vector<Value>{Value(document)});
          !bound)
        return bound;
      auto deleted = (*stmt)->Run();
      if (!deleted) return std::unexpected(deleted.error());
    }
  }
  return tx.Commit();
}

}  // namespace vorn::storage
