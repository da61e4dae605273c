// Movements of documents: the rows posting writes into registers and journals, and their
// removal when a document is unposted, re-posted or deleted.
#include <fmt/format.h>

#include "core/log.h"
#include "metadata/registry.h"
#include "metadata/tables.h"
#include "storage/database.h"
#include "storage/sql_text.h"
#include "storage/storage.h"

namespace vorn::storage {

// If the statement fails to prepare and the table has no parent_id column, an empty optional lets
// the caller skip that table. Otherwise the prepare error is returned.
Result<std::optional<Statement>> PrepareOnMovements(Connection& conn, const std::string& table, const std::string& sql) {
  auto stmt = conn.Prepare(sql);
  if (stmt) return std::optional<Statement>(std::move(*stmt));
  if (!columnExists(table, "parent_id")) return std::optional<Statement>();
  return std::unexpected(stmt.error());
}

MovementInsert MovementInsertFor(const std::string& journal, const std::vector<std::string>& columns) {
  MovementInsert insert{journal, "INSERT INTO "};
  AppendQuotedIdentifier(insert.sql, ResolveTableName(journal));
  // With columns {"a","b"} for a journal resolving to table t, the text is INSERT INTO "t" ("a",
  // "b") VALUES (?, ?).
  if (columns.empty()) {
    insert.sql += " DEFAULT VALUES";
    return insert;
  }
  insert.sql += " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) insert.sql += ", ";
    AppendQuotedIdentifier(insert.sql, columns[i]);
  }
  insert.sql += ") VALUES (?";
  for (size_t i = 1; i < columns.size(); ++i) insert.sql += ", ?";
  insert.sql += ')';
  return insert;
}

Status WriteMovement(const MovementInsert& insert, std::vector<Value> values) {
  // One INSERT: inside a posting's transaction it needs no savepoint of its own.
  WriteScope tx;
  if (auto begun = tx.BeginStatement(); !begun) return begun;
  auto inserted = [&]() -> Status {
    auto stmt = tx.conn().Prepare(insert.sql);
    if (!stmt) return std::unexpected(stmt.error());
    for (size_t i = 0; i < values.size(); ++i) {
      Value& value = values[i];
      // Date-times are stored as Save stores them; nothing else is changed.
      if (value.IsText())
        if (auto stored = StorageDateTime(value.AsText())) value = Value(std::move(*stored));
      // Values bind by position from 1, so they must be in the same order as the columns the
      // insert was built with.
      if (auto bound = stmt->Bind(static_cast<int>(i) + 1, value); !bound) return bound;
    }
    auto done = stmt->Run();
    if (!done) return std::unexpected(done.error());
    return Ok();
  }();
  // The failure is logged with the journal name and returned wrapped, before Commit is reached.
  if (!inserted) {
    LogPlain("Storage", fmt::format("Ошибка создания {}: {}", insert.journal, inserted.error().message));
    return std::unexpected(Wrap("ошибка вставки основной записи", inserted.error()));
  }
  return tx.Commit();
}

Status WriteMovement(const std::string& journal, Record movement) {
  std::vector<std::string> columns;
  std::vector<Value> values;
  // Columns and values are filled in the same pass, so each value lines up with its column.
  for (auto& [key, value] : movement) {
    columns.push_back(key);
    values.push_back(std::move(value));
  }
  return WriteMovement(MovementInsertFor(journal, columns), std::move(values));
}

Status DeleteMovements(const std::string& document, const std::optional<Value>& id) {
  WriteScope tx;
  if (auto begun = tx.Begin(); !begun) return begun;
  // Movements of every register and accounting journal are deleted in one transaction. A failure
  // returns before Commit.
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
