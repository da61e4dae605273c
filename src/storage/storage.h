#pragma once
// Storage: the one SQLite database of the process, its schema derived from the metadata,
// record persistence, lists and trees, register balances and document numbering.
//
// The database handle is process-wide: `Connect` opens it, every other function uses it
// (and returns an error, or its documented fallback, before `Connect` has succeeded).
// Tests open a database anywhere, for example `storage::Connect(Utf8FromPath(dir / "vorn.db"))`
// in a temporary folder; a later `Connect` replaces the handle (calls already running
// finish on the old one). Object metadata is read from `GlobalRegistry()`: a name that is
// not registered there is treated as a plain table name (no references, no table parts,
// no numbering, no search).
//
// Thread safety: every function may be called from any thread at any time after
// `Connect`. Reads run concurrently (write-ahead log). Writes are serialised inside the
// process: one write transaction at a time, taken with BEGIN IMMEDIATE under an
// in-process lock, so writers never wait on each other through the busy timeout.
// A new document's number is generated inside the write transaction that inserts it, so
// two documents created at once never get the same number.
//
// SQL: every table and column name put into SQL is double-quoted with inner double quotes
// doubled (`QuoteIdentifier`); every value travels as a bound parameter.
//
// Stored formats: references ("ВЫБОР" header fields) are stored as the referenced record's
// name and read back as its id; a date-time typed as «25.12.2025 14:30» is stored as
// «2025-12-25 14:30:00»; a date-time `Value` is stored as local "YYYY-MM-DD HH:MM:SS";
// booleans as 1/0. Rows come back with NULL as the empty text and the register column
// "timestamp" as a date-time (UTC).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/value.h"
#include "metadata/metadata.h"
#include "metadata/registry.h"
#include "metadata/tables.h"  // the naming of tables (TablePartTableName, ...)

namespace vorn::storage {

// ---------------------------------------------------------------------------------------
// Connection and schema
// ---------------------------------------------------------------------------------------

// Opens the database file at `path` (created when missing) and makes it the process-wide
// handle. Without "?" in the path every connection gets busy_timeout 5000 and WAL journal
// mode; a path with "?" uses its own options instead ("_pragma=name(value)" entries,
// "_busy_timeout=N", "_journal_mode=X"; other keys go to SQLite as URI parameters).
// Every connection then gets synchronous=NORMAL, foreign_keys=ON and the SQL function
// `utf_lower`. Prints the stamped STORAGE line "База данных подключена: <path>".
// Errors: "ошибка открытия базы данных: %w", "ошибка настройки БД (PRAGMA): %w",
// "БД не отвечает на Ping: %w".
Status Connect(const std::string& path);

// Closes the process-wide handle (tests; production never closes it). Safe to call when
// not connected.
void Disconnect();

// True after a successful `Connect` (until `Disconnect`).
bool Connected();

// Creates missing tables and adds missing columns for the given objects (kinds
// "COLLECTION", "DOCUMENT", "SCHEDULER" with their table parts, "PLAN_SCHETOV",
// "REG_NAKOP", "ACC_JOURNAL"; other kinds are skipped), and the indexes the lists,
// table parts and balances need. A register's field named like one of its system columns
// (debit_acc of a journal) is served by that column. Never drops or retypes anything.
// Prints the "[Storage]" and "[Sync]" lines. Returns the first CREATE TABLE failure
// ("ошибка создания таблицы %s: %w", "ошибка создания табличной части %s: %w",
// "ошибка создания регистра %s: %w"); failures to add a column or an index are only logged.
Status SyncSchema(const std::vector<ObjectMetadata>& objects);

// Indexes for row conditions: for every registered object with a table, one index per
// column in `columns` (by object name) that its table has, over that column followed by
// the column the object's list opens in (OpeningOrder), so a restricted list counts and
// reads its first pages along the index. Indexes made for columns no longer named are
// dropped. Runs at start-up after SyncSchema; failures are only logged.
void IndexRowConditions(const std::map<std::string, std::vector<std::string>>& columns);

// The table of an object: "Журнал_" + name for a registered "REG_NAKOP"/"ACC_JOURNAL",
// the name itself otherwise (also for unregistered names).
std::string ResolveTableName(const std::string& name);

// The table of table part `part` of object `owner`: "owner_part" (metadata/tables.h).
using ::vorn::TablePartTableName;

// `name` in double quotes with inner double quotes doubled: the only way a name enters SQL.
std::string QuoteIdentifier(std::string_view name);

// SQL column type of a field type: "REAL" for "ЧИСЛО", "INTEGER" for "БУЛЕВО", else "TEXT".
std::string mapDSLTypeToSQL(const std::string& type);

// Whether `table` has a column named `column` (Unicode case-insensitive); false when the
// table cannot be inspected.
bool columnExists(const std::string& table, const std::string& column);

// The storage service registered with the registry; forwards to the functions above.
class SqliteStorage : public PersistenceService {
 public:
  Status Connect(const std::string& path) override;
  Status SyncSchema(const std::vector<ObjectMetadata>& objects) override;
};

// ---------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------

// Saves a record of `object` (a registered object, a register, or a plain table) in one
// transaction and returns its id. List values are table parts (key = part name, elements
// that are records are the rows; the part's rows are rewritten whole when the record
// carries "id"); every other key is a column. "id" null/""/"0" or absent: a new record
// (its number generated from the numbering template when the number field is empty);
// otherwise the record with that id is updated, or created under that id when missing.
// A record with nothing but its id updates nothing (the row is created when missing).
// The caller's record and rows are not modified.
// Errors: "ошибка обновления основной записи: %w", "ошибка вставки (UPSERT) для %s: %w",
// "ошибка вставки основной записи: %w", "ошибка сохранения табличной части %s: %w",
// "номер «%s» уже есть у другой записи %s (id: %d); ...": for an object with a numbering
// template the number is unique (a new record whose number is taken gets the next free
// one); nothing is written on error.
Result<int64_t> Save(const std::string& object, const Record& record);

// Save, and the caller's record then holds what the database holds where the save changed
// it: "id", a generated (or, for a number another record holds, replaced) number, date-times
// in storage form. Reference fields keep the ids the caller gave. For callers that go on
// working with the record after saving it (posting, configured logic).
Result<int64_t> SaveInPlace(const std::string& object, Record& record);
// SaveInPlace of a registered object whose metadata the caller holds, as one step of the
// caller's open write transaction, which rolls back as a whole when this fails (the unit of
// engine/document_unit.h): it opens no savepoint of its own. Without an open transaction it
// runs in one of its own.
Result<int64_t> SaveInUnit(const ObjectMetadata& object, Record& record);

// The record with `id` (any value; the text «12» finds id 12): every column, references
// turned back into ids (0 when the name is unknown), table parts as lists of row records
// in id order. Errors: "запись не найдена", or the driver's error.
Result<Record> GetByID(const std::string& object, const Value& id);
// As GetByID, with nothing for a missing record: a failed read stays an error, never reads
// as "no such record".
Result<std::optional<Record>> FindByID(const std::string& object, const Value& id);

// The "id" and "_posted" columns of the row of document table `table` under `id` (as
// GetByID reads them), or nothing when there is no such row.
Result<std::optional<Record>> ReadDocumentState(const std::string& table, const Value& id);

// Deletes the record and its table-part rows in one transaction; a missing id is no error.
// Register movements of a document are not touched.
Status DeleteByID(const std::string& object, const Value& id);

// Deletes every record and table-part row of a registered object and resets its id
// counters, in one transaction. Errors: "объект %s не найден",
// "ошибка очистки табличной части %s: %w", "ошибка очистки таблицы %s: %w".
Status ClearTable(const std::string& object);

// The id of the first record of a registered object whose name column ("Наименование",
// else "Номер", else "id") equals `name`; nothing when none or not registered.
std::optional<int64_t> getIDByName(const std::string& object, const std::string& name);
// The ids of up to `limit` records whose name column equals `name`, in id order.
std::vector<int64_t> IDsByName(const std::string& object, const std::string& name, int64_t limit);

// The display name of record `id` of `object`: the empty text for null, "" and "0"; the
// id's text form when the object is not registered, the row is missing or its name
// column is null.
std::string GetSingleName(const std::string& object, const Value& id);

// A value as a record id: null 0, integers themselves, reals truncated toward zero, texts
// parsed as base-10 integers (0 when not one), anything else 0.
int64_t ConvertID(const Value& value);

// ---------------------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------------------

struct ListResult {
  std::vector<Record> records;
  int64_t total = 0;
};

// The order of a list: by one of the object's own fields (or "id"), then by id the same
// way. Any other column, and no column, is id order.
struct ListOrder {
  std::string column;
  bool descending = false;
};

// The ORDER BY text of `order` for `object`: "id ASC" unless the column is one of the
// object's fields or "id".
std::string OrderClause(const std::string& object, const ListOrder& order);

// One page (page from 1, size rows) of `object`'s records in `order` with the total
// count. A non-empty `search` matches id and the text-like fields ("СТРОКА", "ЧИСЛО",
// "ВЫБОР", "ДАТА", "ДАТАВРЕМЯ") case-insensitively (Unicode); a non-empty `category`
// matches the column "Категория" case-insensitively. Without search and category an
// object with a "ВЫБОР" field pointing to itself is returned as a tree: the page and the
// total count root records, each root carrying its whole subtree under "_children".
// A non-empty `condition` (a row condition over the table, put in parentheses) keeps only
// the rows it lets through, as a flat list.
// Errors: the driver's error (missing table, missing "Категория" column...).
Result<ListResult> ListAdvanced(const std::string& object, const std::string& search, int64_t page,
                                int64_t size, const std::string& category, const ListOrder& order = {},
                                const std::string& condition = "");

// The number of rows of `object`'s table that `condition` (an SQL condition over the table,
// with `params` for its "?"; empty for every row) lets through. Remembered like the totals
// of ListAdvanced, per condition and parameters, until a write changes the table.
Result<int64_t> CountWhere(const std::string& object, const std::string& condition, const std::vector<Value>& params);

// One level of a hierarchical object (one with a "ВЫБОР" field pointing to itself), a
// page at a time, for lists that open a group when asked: the records under record
// `parent`, or with `parent` 0 the top level, in `order`, with the number of records on
// that level. A record is under the record whose name ("Наименование", else "Номер") or
// id its parent field holds; it is top level when that field is empty, "0", or names no
// other record. Each record carries "_has_children" (1 or 0). Records named alike each
// show the children named after them. Any other object: ListAdvanced without search.
Result<ListResult> ListTreeLevel(const std::string& object, int64_t parent, int64_t page, int64_t size,
                                 const ListOrder& order = {});

// Every record of the object's table in id order.
Result<std::vector<Record>> ListFlat(const std::string& object);

// Runs one SQL statement without parameters and returns its rows. Several statements in
// one text are refused. A statement that writes runs under the write lock.
Result<std::vector<Record>> QueryRaw(const std::string& sql);

// Runs one SQL statement with bound parameters (`?` in the text) and returns its rows:
// the safe form for callers that put values into a query.
Result<std::vector<Record>> Query(const std::string& sql, const std::vector<Value>& params);

// Runs one writing statement with bound parameters under the write lock and returns the
// number of rows changed (for example the unposting DELETE of register rows).
Result<int64_t> Exec(const std::string& sql, const std::vector<Value>& params);

// The roots of `records` with "_children" filled (see ListAdvanced): a record's parent is
// the record whose "Наименование" (else "Номер") equals the parent field's text, else the
// record whose id it is; parent absent, null, "", "0", unknown or itself makes a root.
// Records in a parent cycle are reachable from no root (and carry no "_children" links
// among themselves, so nothing cyclic is ever returned).
std::vector<Record> BuildTree(const std::vector<Record>& records, const std::string& parentField);

// ---------------------------------------------------------------------------------------
// Balances and numbering
// ---------------------------------------------------------------------------------------

// The balance of `resource` in register `reg`: SUM(_type * resource) over the rows whose
// dimension columns equal every given dimension value that is neither null nor "".
// 0 when no row matches or the query fails.
double GetJournalBalance(const std::string& reg, const std::string& resource,
                         const std::map<std::string, Value>& dimensions);

// Balance of `resource` for exactly the given dimension values: a null or empty value
// matches only rows where that dimension is empty. The stock control of posting uses it,
// so that an outflow is checked against the very rows it will draw on.
double GetMovementBalance(const std::string& reg, const std::string& resource,
                          const std::map<std::string, Value>& dimensions);

// ---------------------------------------------------------------------------------------
// Movements (register and journal rows of documents)
// ---------------------------------------------------------------------------------------

// Writes one movement row into journal `journal`'s table exactly as given: the values are
// final (reference dimensions already hold display names and are never looked up again).
Status WriteMovement(const std::string& journal, Record movement);

// The INSERT of movement rows with a fixed list of columns into a journal's table, its SQL
// text made once (for the rows of a posting rule).
struct MovementInsert {
  std::string journal;  // the journal's name, for messages
  std::string sql;
};
MovementInsert MovementInsertFor(const std::string& journal, const std::vector<std::string>& columns);
// Writes one movement row through `insert`: `values` in the order of its columns, final as
// for WriteMovement.
Status WriteMovement(const MovementInsert& insert, std::vector<Value> values);

// Removes every movement of the document (`document` name, record `id`; without `id`, of
// every document of that name) from every registered register and journal, whichever rule
// or statement wrote it.
Status DeleteMovements(const std::string& document, const std::optional<Value>& id);

// The next number from the object's numbering template (date placeholders "{YYYYMMDD}",
// "{YYMMDD}", "{YYYYMM}", "{YYMM}", "{YYYY}", "{YY}", "{MM}", "{DD}" with today's local
// date; the first "{0...0}" with the counter padded to that many digits). The empty text
// without a template. Not reserved: `Save` generates the number again inside its write
// transaction.
std::string GenerateNextNumber(const ObjectMetadata& object);

// The greatest counter after `prefix` among the values of `field` in `object`'s table,
// plus 1 (numerically, so «ПН-2025-9999» is followed by 10000); 1 when the field is empty,
// there is no such value, or on any failure.
int64_t getNextSequence(const std::string& object, const std::string& field, const std::string& prefix);

// ---------------------------------------------------------------------------------------
// Transactions across calls
// ---------------------------------------------------------------------------------------

// Whether the current thread is inside a write transaction (every other writer of the
// process waits until it ends).
bool InWriteTransaction();

// Runs `body` inside one write transaction: every storage call made by `body` on this
// thread (reads included, so they see the writes made so far) joins it, and each
// write operation inside becomes a savepoint that rolls back on its own error. Commits
// when `body` returns success, rolls back when it returns an error or throws (the
// exception is rethrown). Other writers wait until it ends; keep it short. Nested calls
// join the outer transaction as a savepoint.
Status WithTransaction(const std::function<Status()>& body);

}  // namespace vorn::storage
