// Schema synchronisation: creates the tables of the configured objects and widens them by
// the columns the configuration has gained. Nothing is ever dropped, retyped or renamed.
#include <algorithm>

#include <fmt/format.h>

#include "core/log.h"
#include "core/unicode.h"
#include "storage/balances.h"
#include "storage/database.h"
#include "storage/sql_text.h"
#include "storage/maintenance.h"
#include "storage/pages.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace {

// The console lines of one object's synchronisation, printed once its transaction has
// ended (a synchronisation that is rolled back and run again prints them once).
struct SyncLog {
  std::vector<std::pair<std::string, std::string>> lines;
  void operator()(std::string tag, std::string message) { lines.emplace_back(std::move(tag), std::move(message)); }
  void Print() const {
    for (const auto& [tag, message] : lines) LogPlain(tag, message);
  }
};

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

// The purpose of the indexes made for row conditions, followed by the condition's column.
constexpr std::string_view kConditionPurpose = "condition:";

// Creates the index `name` on `columns` (matched to the table's own spelling), recreating
// it when it exists with other columns. Failures are logged only.
void EnsureIndex(Connection& conn, SyncLog& log, const std::string& table, std::string_view purpose,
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
  if (!created) log("Sync", fmt::format("Ошибка создания индекса {}: {}", name, created.error().message));
}

// The counter SQLite raises with every change of the schema.
int64_t SchemaVersion(Connection& conn) {
  auto rows = conn.Select("PRAGMA schema_version");
  if (!rows || rows->empty()) return -1;
  return ConvertID(Get(rows->front(), "schema_version"));
}

bool HasColumn(Connection& conn, const std::string& table, const std::string& column) {
  for (const auto& name : TableColumns(conn, table))
    if (EqualFold(name, column)) return true;
  return false;
}

// How the additions of one kind of table are logged.
struct ColumnLog {
  std::string_view tag;     // "Storage" or "Sync"
  std::string_view added;   // "Миграция: Добавлена колонка {} в {}" with the column and `where`
  std::string_view failed;  // "...{} в {}: {}" with the column, `where` and the error
  std::string where;        // the table as the lines name it
};

// Gives `table` a column for every field it lacks. SQLite matches non-Latin names with
// their letter case, so a field renamed only by case (Сумма -> СУММА) would find "its"
// column by a case-insensitive look but fail every write: that column is renamed to the
// new spelling, keeping its data. A column that cannot be added is an error naming the
// object, since every save of it would fail.

Status AddMissingColumns(Connection& conn, SyncLog& sync_log, const std::string& owner, const std::string& table,
                         const std::vector<FieldMetadata>& fields, const ColumnLog& log) {
  auto declared = [&](const std::string& name) {
    return std::ranges::any_of(fields, [&](const FieldMetadata& field) { return field.Name == name; });
  };
  for (const auto& field : fields) {
    std::vector<std::string> existing = TableColumns(conn, table);
    if (std::ranges::find(existing, field.Name) != existing.end()) continue;
    auto other_case = std::ranges::find_if(
        existing, [&](const std::string& name) { return EqualFold(name, field.Name) && !declared(name); });
    if (other_case != existing.end()) {
      auto renamed = conn.Execute(fmt::format("ALTER TABLE {} RENAME COLUMN {} TO {}", QuoteIdentifier(table),
                                              QuoteIdentifier(*other_case), QuoteIdentifier(field.Name)));
      if (!renamed)
        return Fail(fmt::format("ошибка синхронизации {}: колонку {} не удалось переименовать в {}: {}", owner,
                                *other_case, field.Name, renamed.error().message));
      sync_log("Storage", fmt::format("Миграция: Колонка {} переименована в {} в {}", *other_case, field.Name, table));
      continue;
    }
    if (std::ranges::any_of(existing, [&](const std::string& name) { return EqualFold(name, field.Name); }))
      return Fail(fmt::format("ошибка синхронизации {}: поле {} совпадает с другим полем без учёта регистра букв; "
                              "переименуйте одно из них в конфигурации",
                              owner, field.Name));
    if (auto added = AddColumn(conn, table, field); !added) {
      sync_log(std::string(log.tag), fmt::format(fmt::runtime(log.failed), field.Name, log.where, added.error().message));
      return Fail(fmt::format("ошибка синхронизации {}: колонку {} не удалось добавить в таблицу {}: {}", owner,
                              field.Name, table, added.error().message));
    }
    sync_log(std::string(log.tag), fmt::format(fmt::runtime(log.added), field.Name, log.where));
  }
  return Ok();
}

// Document numbers from a numbering template are unique per object; the database holds
// that with a unique index over the non-empty numbers. Numbers already repeated in an older
// database keep the index from being built: that is reported with the repeats, the
// system's own check before each save still refuses new repeats.
void EnsureUniqueNumbers(Connection& conn, SyncLog& log, const ObjectMetadata& object) {
  if (object.NumberingTemplate.empty() || object.NumberingField.empty()) return;
  const std::string column = QuoteIdentifier(object.NumberingField);
  const std::string table = QuoteIdentifier(object.Name);
  auto created = conn.Execute(fmt::format("CREATE UNIQUE INDEX IF NOT EXISTS {} ON {} ({}) WHERE {} IS NOT NULL AND {} <> ''",
                                          QuoteIdentifier(IndexName(object.Name, "number")), table, column, column,
                                          column));
  if (created) return;
  std::vector<std::string> repeats;
  if (auto rows = conn.Select(fmt::format("SELECT {0} AS n FROM {1} WHERE {0} <> '' GROUP BY {0} HAVING COUNT(*) > 1 "
                                          "LIMIT 5",
                                          column, table)))
    for (const auto& row : *rows) repeats.push_back(ToText(Get(row, "n")));
  log("Storage", fmt::format("ОШИБКА: номера документов {} повторяются ({}): уникальность номеров в базе не "
                                  "закреплена ({}). Исправьте повторяющиеся номера и перезапустите программу",
                                  object.Name, Join(repeats, ", "), created.error().message));
}

Status createTableForObject(Connection& conn, SyncLog& log, const ObjectMetadata& object) {
  std::vector<std::string> columns = {R"("id" INTEGER PRIMARY KEY AUTOINCREMENT)"};
  const bool document = object.Type == object_type::kDocument;
  if (document) columns.push_back(R"("_posted" INTEGER DEFAULT 0)");
  for (const auto& field : object.Fields) columns.push_back(ColumnDefinition(field));
  if (auto created = CreateTable(conn, object.Name, columns); !created)
    return std::unexpected(Wrap(fmt::format("ошибка создания таблицы {}", object.Name), created.error()));

  if (document && !HasColumn(conn, object.Name, "_posted")) {
    conn.Execute(fmt::format(R"(ALTER TABLE {} ADD COLUMN "_posted" INTEGER DEFAULT 0;)", QuoteIdentifier(object.Name)));
    log("Storage", fmt::format("Миграция: Добавлена колонка _posted в {}", object.Name));
  }
  const ColumnLog lines{"Storage", "Миграция: Добавлена колонка {} в {}", "Ошибка при добавлении колонки {} в {}: {}",
                      object.Name};
  if (auto added = AddMissingColumns(conn, log, object.Name, object.Name, object.Fields, lines); !added) return added;
  EnsureUniqueNumbers(conn, log, object);
  // A hierarchy is listed a level at a time: children are found by their parent field,
  // which holds the parent's name.
  bool name_indexed = false;
  for (const auto& field : object.Fields) {
    if (field.Type != data_type::kRef || field.RefTo != object.Name) continue;
    EnsureIndex(conn, log, object.Name, "tree_parent", {field.Name});
    if (object.FindField("Наименование")) {
      EnsureIndex(conn, log, object.Name, "tree_name", {"Наименование"});
      name_indexed = true;
    }
    break;
  }
  // A list opens in this order and reads its first page along the index (a hierarchy's
  // names have theirs already).
  if (const ListOrder order = OpeningOrder(object);
      order.column != "id" && !(name_indexed && order.column == "Наименование"))
    EnsureIndex(conn, log, object.Name, "order", {order.column});
  log("Storage", fmt::format("Таблица синхронизирована: {}", object.Name));
  return Ok();
}

Status createTableForTablePart(Connection& conn, SyncLog& log, const std::string& owner, const TablePartMetadata& part) {
  const std::string table = TablePartTableName(owner, part.Name);
  std::vector<std::string> columns = {R"("id" INTEGER PRIMARY KEY AUTOINCREMENT)", R"("parent_id" INTEGER NOT NULL)"};
  for (const auto& column : part.Columns) columns.push_back(ColumnDefinition(column));
  if (auto created = CreateTable(conn, table, columns); !created)
    return std::unexpected(Wrap(fmt::format("ошибка создания табличной части {}", table), created.error()));
  const ColumnLog lines{"Storage", "Миграция: Добавлена колонка {} в ТЧ {}", "Ошибка при добавлении колонки {} в ТЧ {}: {}",
                      table};
  if (auto added = AddMissingColumns(conn, log, owner + "." + part.Name, table, part.Columns, lines); !added) return added;
  // Reading and rewriting a record's rows filter on the owner's id.
  EnsureIndex(conn, log, table, "parent_id", {"parent_id"});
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

Status syncRegisterTable(Connection& conn, SyncLog& log, const ObjectMetadata& object,
                         const std::vector<ObjectMetadata>& objects) {
  const std::string table = ObjectTableName(object.Name, object.Type);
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
    log("Sync", fmt::format("Ошибка создания регистра {}: {}", table, created.error().message));
    return std::unexpected(Wrap(fmt::format("ошибка создания регистра {}", table), created.error()));
  }
  log("Sync", fmt::format("Регистр синхронизирован: {}", table));
  // A table made for another kind (a register turned into an accounting journal lacks
  // debit_acc and credit_acc) gets the system columns it lacks; the few that cannot be
  // added to a filled table stop the synchronisation with the object named.
  for (const auto& column : system) {
    if (HasColumn(conn, table, std::string(column.name))) continue;
    if (column.name == "id" || column.name == "_type")
      return Fail(fmt::format("ошибка синхронизации {}: в таблице {} нет системной колонки {}, а добавить её в "
                              "заполненную таблицу нельзя; перенесите данные в новую таблицу или удалите {}",
                              object.Name, table, column.name, table));
    // ALTER TABLE takes no CURRENT_TIMESTAMP default: an added "timestamp" stays empty in old rows.
    std::string definition =
        column.name == "timestamp" ? R"("timestamp" DATETIME)" : std::string(column.definition);
    auto added = conn.Execute(fmt::format("ALTER TABLE {} ADD COLUMN {}", QuoteIdentifier(table), definition));
    if (!added)
      return Fail(fmt::format("ошибка синхронизации {}: системную колонку {} не удалось добавить в {}: {}", object.Name,
                              column.name, table, added.error().message));
    log("Sync", fmt::format("Миграция: Добавлена колонка {} в {}", column.name, table));
  }
  // Fields (a field that repeats a system column is served by it).
  std::vector<FieldMetadata> fields;
  for (const auto& field : object.Fields)
    if (!std::ranges::any_of(system, [&](const SystemColumn& column) { return EqualFold(column.name, field.Name); }))
      fields.push_back(field);
  const ColumnLog lines{"Sync", "Миграция: Добавлена колонка {} в {}", "Ошибка добавления колонки {} в {}: {}", table};
  if (auto added = AddMissingColumns(conn, log, object.Name, table, fields, lines); !added) return added;
  // Unposting deletes a document's movements by parent; the balance query filters on the
  // dimensions and sums _type * resource, which the second index covers entirely.
  EnsureIndex(conn, log, table, "parent", {"parent_id", "parent_type"});
  std::vector<std::string> balance;
  for (const auto& field : object.Fields)
    if (field.IsDimension) balance.push_back(field.Name);
  if (!balance.empty()) {
    balance.push_back("_type");
    for (const auto& field : object.Fields)
      if (field.IsResource) balance.push_back(field.Name);
    EnsureIndex(conn, log, table, "balance", balance);
  }
  // A register under balance control keeps running totals of its balances.
  auto totals = syncRunningTotals(conn, object, table, objects);
  if (!totals) return std::unexpected(Wrap(fmt::format("ошибка построения итогов регистра {}", table), totals.error()));
  if (*totals) log("Sync", fmt::format("Итоги регистра построены: {}", table));
  return Ok();
}

Status SyncObject(Connection& conn, SyncLog& log, const ObjectMetadata& object, const std::vector<ObjectMetadata>& objects) {
  const std::string& kind = object.Type;
  if (kind == object_type::kRegister || kind == object_type::kAccJournal) return syncRegisterTable(conn, log, object, objects);
  if (kind == object_type::kChartOfAccounts) return createTableForObject(conn, log, object);
  if (kind == object_type::kCollection || kind == object_type::kDocument || kind == object_type::kScheduler) {
    if (auto created = createTableForObject(conn, log, object); !created) return created;
    for (const auto& part : object.TableParts)
      if (auto created = createTableForTablePart(conn, log, object.Name, part); !created) return created;
  }
  return Ok();
}

// Synchronises one object in a transaction of its own (a failure leaves the object's
// tables as they were). While `backup_due`, a change is undone, the database copied, and the
// change made again.
Status SyncInTransaction(const ObjectMetadata& object, const std::vector<ObjectMetadata>& objects, bool& backup_due) {
  while (true) {
    {
      WriteScope tx;
      if (auto begun = tx.Begin(); !begun) return begun;
      int64_t version = SchemaVersion(tx.conn());
      SyncLog log;
      auto synced = SyncObject(tx.conn(), log, object, objects);
      if (!backup_due || SchemaVersion(tx.conn()) == version) {
        log.Print();
        if (!synced) return synced;
        return tx.Commit();
      }
    }
    backup_due = false;
    if (auto copy = CreateBackup(kBackupBeforeSchemaChange); !copy)
      LogPlain("Storage", "Схема будет изменена без резервной копии: " + copy.error().message);
  }
}

// The indexes of row conditions on `object`'s table: one per condition column the table
// has, followed by the opening order's column; the others of that purpose are dropped.
void SyncRowConditionIndexes(Connection& conn, SyncLog& log, const ObjectMetadata& object,
                             const std::vector<std::string>& columns) {
  const std::string table = ObjectTableName(object.Name, object.Type);
  const std::string order = OpeningOrder(object).column;
  std::vector<std::string> kept;
  for (const auto& column : columns) {
    if (!HasColumn(conn, table, column)) continue;
    std::vector<std::string> indexed = {column};
    if (order != "id" && !EqualFold(order, column)) indexed.push_back(order);
    EnsureIndex(conn, log, table, std::string(kConditionPurpose) + column, indexed);
    kept.push_back(IndexName(table, std::string(kConditionPurpose) + column));
  }
  const std::string prefix = IndexName(table, kConditionPurpose);
  auto indexes = conn.Select("SELECT name FROM pragma_index_list(?)", {Value(table)});
  if (!indexes) return;
  for (const auto& row : *indexes) {
    const std::string name = ToText(Get(row, "name"));
    if (!name.starts_with(prefix) || std::ranges::find(kept, name) != kept.end()) continue;
    if (auto dropped = conn.Execute(fmt::format("DROP INDEX IF EXISTS {}", QuoteIdentifier(name))); !dropped)
      log("Sync", fmt::format("Ошибка удаления индекса {}: {}", name, dropped.error().message));
  }
}

}  // namespace

void IndexRowConditions(const std::map<std::string, std::vector<std::string>>& columns) {
  for (const auto& object : GlobalRegistry().GetAll()) {
    if (TablesOf(object).empty()) continue;
    auto named = columns.find(object.Name);
    SyncLog log;
    {
      WriteScope tx;
      if (auto begun = tx.Begin(); !begun) {
        LogPlain("Sync", fmt::format("Индексы условий доступа {} не обновлены: {}", object.Name, begun.error().message));
        continue;
      }
      SyncRowConditionIndexes(tx.conn(), log, object, named == columns.end() ? std::vector<std::string>{} : named->second);
      if (auto committed = tx.Commit(); !committed)
        log("Sync", fmt::format("Индексы условий доступа {} не обновлены: {}", object.Name, committed.error().message));
    }
    log.Print();
  }
}

bool columnExists(const std::string& table, const std::string& column) {
  ReadScope scope;
  if (!scope.Open()) return false;
  return HasColumn(scope.conn(), table, column);
}

Status SyncSchema(const std::vector<ObjectMetadata>& objects) {
  // A database that already holds tables is copied before the first change made to it.
  bool backup_due = false;
  {
    ReadScope scope;
    if (auto opened = scope.Open(); !opened) return opened;
    auto tables = scope.conn().Select("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table'");
    backup_due = tables && !tables->empty() && ConvertID(Get(tables->front(), "n")) > 0;
  }
  // A failure leaves that object as it was and the others are still synchronised; every
  // failure is printed, the first one returned.
  Status first = Ok();
  for (const auto& object : objects) {
    if (auto synced = SyncInTransaction(object, objects, backup_due); !synced) {
      LogPlain("Sync", "ОШИБКА: " + synced.error().message);
      if (first) first = synced;
    }
  }
  return first;
}

}  // namespace vorn::storage
