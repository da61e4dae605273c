// Schema synchronisation: creates the tables of the configured objects and widens them by
// the columns the configuration has gained. Nothing is ever dropped, retyped or renamed.
#include <algorithm>

#include <fmt/format.h>

#include "core/log.h"
#include "core/unicode.h"
#include "storage/database.h"
#include "storage/sql_text.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace {

std::string ColumnDefinition(const FieldMetadata& field) {
  return QuoteIdentifier(field.Name) + " " + mapDSLTypeToSQL(field.Type);
}

Status CreateTable(Connection& conn, const std::string& table, const std::vector<std::string>& columns) {
  auto done = conn.Execute(fmt::format("CREATE TABLE IF NOT EXISTS {} ({});", QuoteIdentifier(table), Join(columns, ", ")));
  if (!done) return std::unexpected(done.error());
  return Ok();
}

Status AddColumn(Connection& conn, const std::string& table, const FieldMetadata& field) {
  auto done = conn.Execute(fmt::format("ALTER TABLE {} ADD COLUMN {};", QuoteIdentifier(table), ColumnDefinition(field)));
  if (!done) return std::unexpected(done.error());
  return Ok();
}

// The columns of a table as they are spelt in the database (empty when unknown).
std::vector<std::string> TableColumns(Connection& conn, const std::string& table) {
  std::vector<std::string> names;
  auto rows = conn.Select("SELECT name FROM pragma_table_info(?)", {Value(table)});
  if (!rows) return names;
  for (const auto& row : *rows) names.push_back(ToText(Get(row, "name")));
  return names;
}

// Index names carry a character that configured names never contain, so they cannot
// collide with a table.
std::string IndexName(const std::string& table, std::string_view purpose) { return table + "#" + std::string(purpose); }

// Creates the index `name` on `columns` (matched to the table's own spelling), recreating
// it when it exists with other columns. Failures are logged only.
void EnsureIndex(Connection& conn, const std::string& table, std::string_view purpose,
                 const std::vector<std::string>& wanted) {
  std::vector<std::string> existing = TableColumns(conn, table);
  std::vector<std::string> columns;
  for (const auto& column : wanted) {
    for (const auto& name : existing) {
      if (EqualFold(name, column)) {
        columns.push_back(name);
        break;
      }
    }
  }
  if (columns.empty()) return;
  const std::string name = IndexName(table, purpose);
  std::vector<std::string> current;
  if (auto rows = conn.Select("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {Value(name)}))
    for (const auto& row : *rows) current.push_back(ToText(Get(row, "name")));
  if (current == columns) return;
  if (!current.empty()) conn.Execute(fmt::format("DROP INDEX IF EXISTS {}", QuoteIdentifier(name)));
  std::vector<std::string> quoted;
  for (const auto& column : columns) quoted.push_back(QuoteIdentifier(column));
  auto created = conn.Execute(
      fmt::format("CREATE INDEX IF NOT EXISTS {} ON {} ({})", QuoteIdentifier(name), QuoteIdentifier(table), Join(quoted, ", ")));
  if (!created) LogPlain("Sync", fmt::format("Ошибка создания индекса {}: {}", name, created.error().message));
}

bool HasColumn(Connection& conn, const std::string& table, const std::string& column) {
  for (const auto& name : TableColumns(conn, table))
    if (EqualFold(name, column)) return true;
  return false;
}

Status createTableForObject(Connection& conn, const ObjectMetadata& object) {
  std::vector<std::string> columns = {R"("id" INTEGER PRIMARY KEY AUTOINCREMENT)"};
  const bool document = object.Type == object_type::kDocument;
  if (document) columns.push_back(R"("_posted" INTEGER DEFAULT 0)");
  for (const auto& field : object.Fields) columns.push_back(ColumnDefinition(field));
  if (auto created = CreateTable(conn, object.Name, columns); !created)
    return std::unexpected(Wrap(fmt::format("ошибка создания таблицы {}", object.Name), created.error()));

  if (document && !HasColumn(conn, object.Name, "_posted")) {
    conn.Execute(fmt::format(R"(ALTER TABLE {} ADD COLUMN "_posted" INTEGER DEFAULT 0;)", QuoteIdentifier(object.Name)));
    LogPlain("Storage", fmt::format("Миграция: Добавлена колонка _posted в {}", object.Name));
  }
  for (const auto& field : object.Fields) {
    if (HasColumn(conn, object.Name, field.Name)) continue;
    if (auto added = AddColumn(conn, object.Name, field); !added) {
      LogPlain("Storage", fmt::format("Ошибка при добавлении колонки {} в {}: {}", field.Name, object.Name,
                                      added.error().message));
    } else {
      LogPlain("Storage", fmt::format("Миграция: Добавлена колонка {} в {}", field.Name, object.Name));
    }
  }
  LogPlain("Storage", fmt::format("Таблица синхронизирована: {}", object.Name));
  return Ok();
}

Status createTableForTablePart(Connection& conn, const std::string& owner, const TablePartMetadata& part) {
  const std::string table = TablePartTableName(owner, part.Name);
  std::vector<std::string> columns = {R"("id" INTEGER PRIMARY KEY AUTOINCREMENT)", R"("parent_id" INTEGER NOT NULL)"};
  for (const auto& column : part.Columns) columns.push_back(ColumnDefinition(column));
  if (auto created = CreateTable(conn, table, columns); !created)
    return std::unexpected(Wrap(fmt::format("ошибка создания табличной части {}", table), created.error()));
  for (const auto& column : part.Columns) {
    if (HasColumn(conn, table, column.Name)) continue;
    if (auto added = AddColumn(conn, table, column); !added) {
      LogPlain("Storage", fmt::format("Ошибка при добавлении колонки {} в ТЧ {}: {}", column.Name, table,
                                      added.error().message));
    } else {
      LogPlain("Storage", fmt::format("Миграция: Добавлена колонка {} в ТЧ {}", column.Name, table));
    }
  }
  // Reading and rewriting a record's rows filter on the owner's id.
  EnsureIndex(conn, table, "parent_id", {"parent_id"});
  return Ok();
}

struct SystemColumn {
  std::string_view name;
  std::string_view definition;
};

// The columns a register table has of itself, before its configured fields.
std::vector<SystemColumn> RegisterSystemColumns(const ObjectMetadata& object) {
  std::vector<SystemColumn> columns = {{"id", R"("id" INTEGER PRIMARY KEY AUTOINCREMENT)"},
                                       {"timestamp", R"("timestamp" DATETIME DEFAULT CURRENT_TIMESTAMP)"},
                                       {"_type", R"("_type" INTEGER NOT NULL)"},
                                       {"parent_id", R"("parent_id" INTEGER)"},
                                       {"parent_type", R"("parent_type" TEXT)"}};
  if (object.Type == object_type::kAccJournal) {
    columns.push_back({"debit_acc", R"("debit_acc" TEXT)"});
    columns.push_back({"credit_acc", R"("credit_acc" TEXT)"});
  }
  return columns;
}

Status syncRegisterTable(Connection& conn, const ObjectMetadata& object) {
  const std::string table = "Журнал_" + object.Name;
  const std::vector<SystemColumn> system = RegisterSystemColumns(object);
  std::vector<std::string> columns;
  for (const auto& column : system) columns.emplace_back(column.definition);
  // A journal may declare a system column as a field of its own (debit_acc as a dimension):
  // the system column serves it, a second one would fail the whole table.
  for (const auto& field : object.Fields) {
    bool repeats =
        std::ranges::any_of(system, [&](const SystemColumn& column) { return EqualFold(column.name, field.Name); });
    if (!repeats) columns.push_back(ColumnDefinition(field));
  }
  if (auto created = CreateTable(conn, table, columns); !created) {
    LogPlain("Sync", fmt::format("Ошибка создания регистра {}: {}", table, created.error().message));
    return std::unexpected(Wrap(fmt::format("ошибка создания регистра {}", table), created.error()));
  }
  LogPlain("Sync", fmt::format("Регистр синхронизирован: {}", table));
  // System columns are not added here by themselves; a field that repeats one is, when an
  // older table lacks that column, since the configuration asks for it.
  for (const auto& field : object.Fields) {
    if (HasColumn(conn, table, field.Name)) continue;
    if (auto added = AddColumn(conn, table, field); !added) {
      LogPlain("Sync", fmt::format("Ошибка добавления колонки {} в {}: {}", field.Name, table, added.error().message));
    } else {
      LogPlain("Sync", fmt::format("Миграция: Добавлена колонка {} в {}", field.Name, table));
    }
  }
  // Unposting deletes a document's movements by parent; the balance query filters on the
  // dimensions and sums _type * resource, which the second index covers entirely.
  EnsureIndex(conn, table, "parent", {"parent_id", "parent_type"});
  std::vector<std::string> balance;
  for (const auto& field : object.Fields)
    if (field.IsDimension) balance.push_back(field.Name);
  if (!balance.empty()) {
    balance.push_back("_type");
    for (const auto& field : object.Fields)
      if (field.IsResource) balance.push_back(field.Name);
    EnsureIndex(conn, table, "balance", balance);
  }
  return Ok();
}

Status SyncObject(Connection& conn, const ObjectMetadata& object) {
  const std::string& kind = object.Type;
  if (kind == object_type::kRegister || kind == object_type::kAccJournal) return syncRegisterTable(conn, object);
  if (kind == object_type::kChartOfAccounts) return createTableForObject(conn, object);
  if (kind == object_type::kCollection || kind == object_type::kDocument || kind == object_type::kScheduler) {
    if (auto created = createTableForObject(conn, object); !created) return created;
    for (const auto& part : object.TableParts)
      if (auto created = createTableForTablePart(conn, object.Name, part); !created) return created;
  }
  return Ok();
}

}  // namespace

bool columnExists(const std::string& table, const std::string& column) {
  ReadScope scope;
  if (!scope.Open()) return false;
  return HasColumn(scope.conn(), table, column);
}

Status SyncSchema(const std::vector<ObjectMetadata>& objects) {
  for (const auto& object : objects) {
    // One transaction per object: a failure keeps the tables of the objects before it.
    WriteScope tx;
    if (auto begun = tx.Begin(); !begun) return begun;
    if (auto synced = SyncObject(tx.conn(), object); !synced) return synced;
    if (auto committed = tx.Commit(); !committed) return committed;
  }
  return Ok();
}

}  // namespace vorn::storage
