// The row-change hook is declared only on request; the Debian library is built with it.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "storage/database.h"

#include <chrono>
#include <strings.h>

#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "core/datetime.h"
#include "storage/sql_text.h"

namespace vorn::storage {
namespace {

// Cached statements per connection before the idle ones are dropped.
constexpr size_t kStatementCacheLimit = 256;
// Idle connections kept open by the pool.
constexpr size_t kIdleConnectionLimit = 32;

std::mutex handle_mu;
std::shared_ptr<Database> handle;

bool IsDateColumn(const char* decltype_text) {
  return decltype_text && (strcasecmp(decltype_text, "DATE") == 0 || strcasecmp(decltype_text, "DATETIME") == 0 ||
                           strcasecmp(decltype_text, "TIMESTAMP") == 0);
}

bool Digits(std::string_view s, size_t pos, size_t count) {
  if (pos + count > s.size()) return false;
  for (size_t i = pos; i < pos + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

int Number(std::string_view s, size_t pos, size_t count) {
  int n = 0;
  for (size_t i = pos; i < pos + count; ++i) n = n * 10 + (s[i] - '0');
  return n;
}

// A stored date-time text ("2025-12-25", "2025-12-25 14:30[:05[.123]]", with "T" instead
// of the blank, optionally followed by "Z" or "+03:00"); without a zone it is UTC.
std::optional<DateTime> ParseStoredDateTime(std::string_view s) {
  using namespace std::chrono;
  if (!Digits(s, 0, 4) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2) || s[7] != '-' || !Digits(s, 8, 2))
    return std::nullopt;
  year_month_day date{year(Number(s, 0, 4)), month(Number(s, 5, 2)), day(Number(s, 8, 2))};
  if (!date.ok()) return std::nullopt;
  int64_t seconds = 0;
  int32_t nanos = 0;
  int32_t offset = 0;
  size_t pos = 10;
  if (pos < s.size()) {
    if ((s[pos] != ' ' && s[pos] != 'T') || !Digits(s, pos + 1, 2) || s.size() < pos + 6 || s[pos + 3] != ':' ||
        !Digits(s, pos + 4, 2))
      return std::nullopt;
    int hour = Number(s, pos + 1, 2), minute = Number(s, pos + 4, 2), second = 0;
    pos += 6;
    if (pos < s.size() && s[pos] == ':') {
      if (!Digits(s, pos + 1, 2)) return std::nullopt;
      second = Number(s, pos + 1, 2);
      pos += 3;
      if (pos < s.size() && s[pos] == '.') {
        size_t start = ++pos;
        int32_t scale = 100'000'000;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
          nanos += (s[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == start) return std::nullopt;
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    seconds = hour * 3600 + minute * 60 + second;
    if (pos < s.size()) {
      if (s[pos] == 'Z' && pos + 1 == s.size()) {
        pos = s.size();
      } else if ((s[pos] == '+' || s[pos] == '-') && s.size() == pos + 6 && Digits(s, pos + 1, 2) &&
                 s[pos + 3] == ':' && Digits(s, pos + 4, 2)) {
        offset = (Number(s, pos + 1, 2) * 3600 + Number(s, pos + 4, 2) * 60) * (s[pos] == '-' ? -1 : 1);
        pos = s.size();
      } else {
        return std::nullopt;
      }
    }
  }
  DateTime t;
  t.unix_seconds = sys_days(date).time_since_epoch().count() * 86400 + seconds - offset;
  t.nanos = nanos;
  t.offset_seconds = offset;
  t.zone = offset == 0 ? "UTC" : fmt::format("{}{:02}", offset < 0 ? '-' : '+', std::abs(offset) / 3600);
  return t;
}

// The first word of a statement text, upper-cased (ASCII).
std::string FirstWord(std::string_view sql) {
  size_t start = 0;
  while (start < sql.size() && (std::isspace(static_cast<unsigned char>(sql[start])) || sql[start] == '(')) ++start;
  std::string word;
  for (size_t i = start; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])); ++i)
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
  return word;
}

bool SchemaWord(const std::string& word) { return word == "CREATE" || word == "DROP" || word == "ALTER"; }

// Whether running the statement may create, drop or alter a table.
bool ChangesSchema(sqlite3_stmt* stmt) {
  return !sqlite3_stmt_readonly(stmt) && SchemaWord(FirstWord(sqlite3_sql(stmt)));
}

// The same for a text of several statements: any of the words anywhere counts.
bool MayChangeSchema(std::string_view sql) {
  std::string upper;
  for (char c : sql) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("CREATE") != std::string::npos || upper.find("DROP") != std::string::npos ||
         upper.find("ALTER") != std::string::npos;
}

}  // namespace

// ---- Statement ---------------------------------------------------------------------------

Statement::Statement(Connection* conn, sqlite3_stmt* stmt, bool* busy_flag)
    : conn_(conn), stmt_(stmt), busy_(busy_flag) {}

Statement::Statement(Statement&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      busy_(std::exchange(other.busy_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    Release();
    conn_ = std::exchange(other.conn_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    busy_ = std::exchange(other.busy_, nullptr);
  }
  return *this;
}

Statement::~Statement() { Release(); }

void Statement::Release() {
  if (!stmt_) return;
  if (busy_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *busy_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  busy_ = nullptr;
}

Status Statement::Bind(const std::vector<Value>& params) {
  for (size_t i = 0; i < params.size(); ++i)
    if (auto bound = Bind(static_cast<int>(i + 1), params[i]); !bound) return bound;
  return Ok();
}

Status Statement::Bind(int index, const Value& value) {
  int rc = SQLITE_OK;
  if (value.IsNull()) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (value.IsInt()) {
    rc = sqlite3_bind_int64(stmt_, index, value.AsInt());
  } else if (value.IsReal()) {
    rc = sqlite3_bind_double(stmt_, index, value.AsReal());
  } else if (value.IsText()) {
    const std::string& text = value.AsText();
    rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  } else if (value.IsBool()) {
    rc = sqlite3_bind_int64(stmt_, index, value.AsBool() ? 1 : 0);
  } else if (value.IsDateTime()) {
    std::string text = FormatDateTime(value.AsDateTime(), "%Y-%m-%d %H:%M:%S");
    rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  } else {
    return Fail(fmt::format("значение параметра {} нельзя записать в базу данных: {}", index,
                            value.IsList() ? "список" : "структура"));
  }
  if (rc != SQLITE_OK) return Fail(conn_->LastError());
  return Ok();
}

Result<bool> Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Fail(conn_->LastError());
}

Value Statement::Column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return Value(static_cast<int64_t>(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(stmt_, index));
    case SQLITE_NULL:
      return Value(std::string());
    default: {
      const char* data = reinterpret_cast<const char*>(
          sqlite3_column_type(stmt_, index) == SQLITE_BLOB ? sqlite3_column_blob(stmt_, index)
                                                           : sqlite3_column_text(stmt_, index));
      std::string text(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
      if (IsDateColumn(sqlite3_column_decltype(stmt_, index)))
        if (auto t = ParseStoredDateTime(text)) return Value(*t);
      return Value(std::move(text));
    }
  }
}

Result<std::vector<Record>> Statement::scanRows() {
  std::vector<Record> rows;
  int count = sqlite3_column_count(stmt_);
  std::vector<std::string> names;
  names.reserve(count);
  for (int i = 0; i < count; ++i) names.emplace_back(sqlite3_column_name(stmt_, i));
  while (true) {
    auto step = Step();
    if (!step) return std::unexpected(step.error());
    if (!*step) break;
    Record row;
    for (int i = 0; i < count; ++i) row.insert_or_assign(names[i], Column(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<int64_t> Statement::Run() {
  while (true) {
    auto step = Step();
    if (!step) return std::unexpected(step.error());
    if (!*step) break;
  }
  return static_cast<int64_t>(sqlite3_changes64(conn_->handle()));
}

// ---- Connection ----------------------------------------------------------------------------

Connection::~Connection() {
  for (auto& [sql, entry] : cache_) sqlite3_finalize(entry.stmt);
  sqlite3_close_v2(db_);
}

Error Connection::LastError() const { return DescribeError(db_); }

namespace {

// A field name the table does not have comes from a form, a file or configured logic; it is
// told in words with the names the user wrote. Any other error keeps the library's text.
std::string UnknownColumnInWords(std::string message) {
  // The library's texts: "table T has no column named C" (INSERT), "no such column: C" (elsewhere).
  constexpr std::string_view kTable = "table ", kNoColumnNamed = " has no column named ", kNoSuchColumn = "no such column: ";
  if (message.starts_with(kNoSuchColumn)) return fmt::format("нет поля «{}»", message.substr(kNoSuchColumn.size()));
  const size_t named = message.find(kNoColumnNamed);
  if (message.starts_with(kTable) && named != std::string::npos)
    return fmt::format("в таблице «{}» нет поля «{}»", message.substr(kTable.size(), named - kTable.size()),
                       message.substr(named + kNoColumnNamed.size()));
  return message;
}

}  // namespace

Error DescribeError(sqlite3* db) {
  if (!db) return MakeError("недостаточно памяти");
  // The failures a user can do something about are told in words; the others keep the
  // library's text.
  switch (sqlite3_errcode(db)) {
    case SQLITE_FULL:
      return MakeError("недостаточно места на диске: изменения не сохранены, освободите место и повторите");
    case SQLITE_READONLY:
      return MakeError("база данных открыта только для чтения: изменения не сохранены");
    case SQLITE_IOERR:
      // A file grown past the size limit of the process or a full quota comes as a failed
      // write, not as a full disk, and the library does not keep the system's reason.
      if (sqlite3_extended_errcode(db) == SQLITE_IOERR_WRITE)
        return MakeError(
            "не удалось записать файл базы данных (недостаточно места на диске, превышен размер файла или "
            "ошибка устройства): изменения не сохранены, освободите место и повторите");
      return MakeError(fmt::format("ошибка чтения или записи файла базы данных ({})", sqlite3_errmsg(db)));
    case SQLITE_ERROR:
      return MakeError(UnknownColumnInWords(sqlite3_errmsg(db)));
    default:
      return MakeError(sqlite3_errmsg(db));
  }
}

void Connection::Trim() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.busy) {
      ++it;
    } else {
      sqlite3_finalize(it->second.stmt);
      it = cache_.erase(it);
    }
  }
}

Result<Statement> Connection::Prepare(const std::string& sql) {
  auto found = cache_.find(sql);
  if (found != cache_.end() && !found->second.busy) {
    if (found->second.schema) changes_.schema = true;
    found->second.busy = true;
    return Statement(this, found->second.stmt, &found->second.busy);
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  bool cacheable = found == cache_.end();
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), cacheable ? SQLITE_PREPARE_PERSISTENT : 0,
                              &stmt, &tail);
  if (rc != SQLITE_OK) return Fail(LastError());
  if (!stmt) return Fail("пустой SQL-запрос");
  // Anything but blanks, semicolons and comments after the first statement is refused.
  const char* end = sql.data() + sql.size();
  while (tail && tail < end) {
    sqlite3_stmt* next = nullptr;
    const char* rest = nullptr;
    int next_rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &next, &rest);
    if (next_rc != SQLITE_OK || next) {
      sqlite3_finalize(next);
      sqlite3_finalize(stmt);
      return Fail("допускается только один SQL-запрос");
    }
    if (rest == tail) break;
    tail = rest;
  }
  const bool schema = ChangesSchema(stmt);
  if (schema) changes_.schema = true;
  if (!cacheable) return Statement(this, stmt, nullptr);
  if (cache_.size() >= kStatementCacheLimit) Trim();
  auto& entry = cache_[sql];
  entry.stmt = stmt;
  entry.busy = true;
  entry.schema = schema;
  return Statement(this, stmt, &entry.busy);
}

Result<int64_t> Connection::Execute(const std::string& sql, const std::vector<Value>& params) {
  auto stmt = Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto bound = stmt->Bind(params); !bound) return std::unexpected(bound.error());
  return stmt->Run();
}

Result<std::vector<Record>> Connection::Select(const std::string& sql, const std::vector<Value>& params) {
  auto stmt = Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto bound = stmt->Bind(params); !bound) return std::unexpected(bound.error());
  return stmt->scanRows();
}

// Whether deleting the rows of `table` may change other rows too (a trigger on it, a foreign
// key pointing at it) or reach a temporary table of that name instead.
bool Connection::DeleteReachesBeyond(const std::string& table) {
  auto found = Select(
      "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE"
      " UNION ALL SELECT 1 FROM sqlite_temp_master WHERE tbl_name = ?1 COLLATE NOCASE"
      " UNION ALL SELECT 1 FROM sqlite_master AS t, pragma_foreign_key_list(t.name) AS f"
      " WHERE t.type = 'table' AND f.\"table\" = ?1 COLLATE NOCASE LIMIT 1",
      {Value(table)});
  return !found || !found->empty();
}

Result<int64_t> Connection::DeleteAllRows(const std::string& table) {
  std::string sql = "DELETE FROM ";
  AppendQuotedIdentifier(sql, table);
  // The row hook would turn off SQLite's shortcut that empties a table without visiting its
  // rows. It is lifted only where the statement's own count tells every change: inside a
  // transaction (a statement committing on its own is reported by the commit hook before
  // its count is known) and where nothing beyond the table's rows is deleted or written.
  if (!totals_ || sqlite3_get_autocommit(db_) || DeleteReachesBeyond(table)) return Execute(sql);
  // The hook is put back however the statement ends, a throw from within it included.
  struct HookPutBack {
    Connection& conn;
    ~HookPutBack() { sqlite3_preupdate_hook(conn.db_, &Connection::OnRowChange, &conn); }
  } put_back{*this};
  sqlite3_preupdate_hook(db_, nullptr, nullptr);
  auto deleted = Execute(sql);
  if (deleted) changes_.Add(table, -*deleted);
  return deleted;
}

Status Connection::ExecuteBatch(const char* sql) {
  if (MayChangeSchema(sql)) changes_.schema = true;
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return Ok();
  std::string text = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return Fail(text);
}

void Connection::TrackChanges(ListTotals* totals) {
  totals_ = totals;
  // Every inserted and deleted row is reported, also those of a DELETE without WHERE
  // (the hook turns off SQLite's shortcut that empties a table without visiting its rows)
  // and those that REPLACE removes.
  sqlite3_preupdate_hook(db_, &Connection::OnRowChange, this);
  sqlite3_commit_hook(db_, &Connection::OnCommit, this);
  sqlite3_rollback_hook(db_, &Connection::OnRollback, this);
}

void Connection::OnRowChange(void* self, sqlite3*, int op, const char* database, const char* table, sqlite3_int64,
                             sqlite3_int64) {
  if (std::strcmp(database, "main") != 0) return;
  auto* conn = static_cast<Connection*>(self);
  conn->changes_.Add(table, op == SQLITE_INSERT ? 1 : op == SQLITE_DELETE ? -1 : 0);
}

int Connection::OnCommit(void* self) {
  auto* conn = static_cast<Connection*>(self);
  conn->SettleCommit();
  if (conn->changes_.empty()) return 0;
  conn->committing_ = std::move(conn->changes_);
  conn->changes_.clear();
  conn->totals_->BeginCommit(conn->committing_);
  return 0;
}

void Connection::OnRollback(void* self) {
  auto* conn = static_cast<Connection*>(self);
  conn->changes_.clear();
  // A rollback right after the commit hook: whether anything was committed is not known,
  // so the changed tables' totals are counted again.
  conn->committing_.MarkInexact();
}

void Connection::SettleCommit() {
  if (committing_.empty()) return;
  totals_->EndCommit(committing_);
  committing_.clear();
}

// ---- Database --------------------------------------------------------------------------

Database::~Database() = default;

Result<std::unique_ptr<Connection>> Database::OpenConnection(int* stage) const {
  if (stage) *stage = 0;
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | (options_.uri ? SQLITE_OPEN_URI : 0);
  int rc = sqlite3_open_v2(options_.filename.c_str(), &raw, flags, nullptr);
  auto conn = std::make_unique<Connection>(raw);  // closes the handle on every path
  if (rc != SQLITE_OK) return Fail(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  // A double-quoted name that is no column must fail, not turn into a text literal.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  if (RegisterUtfLower(raw) != SQLITE_OK) return Fail(conn->LastError());
  conn->TrackChanges(totals_.get());
  if (stage) *stage = 1;
  for (const auto& pragma : options_.pragmas)
    if (auto done = conn->ExecuteBatch(pragma.c_str()); !done) return std::unexpected(done.error());
  if (auto done = conn->ExecuteBatch("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;"
                                     // After a large transaction the log file shrinks back.
                                     " PRAGMA journal_size_limit = 67108864;");
      !done)
    return std::unexpected(done.error());
  return conn;
}

Database::Lease::~Lease() {
  if (db_ && conn_) db_->Return(std::move(conn_));
}

Result<Database::Lease> Database::Acquire() {
  {
    std::lock_guard lock(pool_mu_);
    if (!idle_.empty()) {
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      return Lease(shared_from_this(), std::move(conn));
    }
  }
  auto conn = OpenConnection();
  if (!conn) return std::unexpected(Wrap("ошибка открытия базы данных", conn.error()));
  return Lease(shared_from_this(), std::move(*conn));
}

void Database::Adopt(std::unique_ptr<Connection> conn) { Return(std::move(conn)); }

void Database::Return(std::unique_ptr<Connection> conn) {
  // A statement run by a caller may have left a transaction open: never pool it that way.
  if (!sqlite3_get_autocommit(conn->handle())) conn->ExecuteBatch("ROLLBACK");
  conn->SettleCommit();
  std::lock_guard lock(pool_mu_);
  if (idle_.size() < kIdleConnectionLimit) idle_.push_back(std::move(conn));
}

std::shared_ptr<Database> CurrentDatabase() {
  std::lock_guard lock(handle_mu);
  return handle;
}

void SetCurrentDatabase(std::shared_ptr<Database> db) {
  std::shared_ptr<Database> old;
  {
    std::lock_guard lock(handle_mu);
    old = std::exchange(handle, std::move(db));
  }
}

Error NotConnected() { return MakeError("база данных не подключена"); }

// ---- Scopes ------------------------------------------------------------------------------

namespace {
thread_local WriteScope::Active* active_transaction = nullptr;

// SQLite ends the whole transaction on some failures (a full disk, an I/O error, a trigger's
// RAISE(ROLLBACK)): all it held is gone, and nothing written after that may count as part
// of it, nor be committed on its own.
Status StillInTransaction(Connection& conn) {
  if (sqlite3_get_autocommit(conn.handle())) return Fail("транзакция прервана базой данных, изменения отменены");
  return Ok();
}
}  // namespace

bool InWriteTransaction() { return active_transaction != nullptr; }

ReadScope::~ReadScope() {
  if (in_snapshot_ && !conn_->Execute("COMMIT")) conn_->ExecuteBatch("ROLLBACK");
}

Status ReadScope::Open(bool snapshot) {
  db_ = CurrentDatabase();
  if (!db_) return Fail(NotConnected());
  if (active_transaction && active_transaction->db == db_.get()) {
    conn_ = active_transaction->conn;
    in_write_ = true;
    return Ok();
  }
  auto lease = db_->Acquire();
  if (!lease) return std::unexpected(lease.error());
  lease_ = std::move(*lease);
  conn_ = lease_.get();
  if (snapshot) {
    if (auto begun = conn_->Execute("BEGIN"); !begun) return std::unexpected(begun.error());
    in_snapshot_ = true;
  }
  return Ok();
}

WriteScope::~WriteScope() {
  if (borrowed_) {
    // A failed statement took its own changes back, but the rows counted for it are unknown.
    if (!done_) conn_->ForgetRowNumbers();
    return;
  }
  if (!done_) {
    if (savepoint_ >= 0) {
      conn_->ExecuteBatch(fmt::format("ROLLBACK TO sp{0}; RELEASE sp{0}", savepoint_).c_str());
      conn_->ForgetRowNumbers();
    } else {
      conn_->ExecuteBatch("ROLLBACK");
    }
  }
  // Statements in autocommit mode committed on their own.
  if (conn_ && savepoint_ < 0) conn_->SettleCommit();
  if (savepoint_ >= 0) {
    --active_transaction->depth;
  } else if (active_) {
    active_transaction = previous_;
  }
}

Status WriteScope::Begin(bool transaction) {
  db_ = CurrentDatabase();
  if (!db_) return Fail(NotConnected());
  if (active_transaction && active_transaction->db == db_.get()) {
    if (auto open = StillInTransaction(*active_transaction->conn); !open) return open;
    conn_ = active_transaction->conn;
    int index = active_transaction->depth;
    if (auto begun = conn_->Execute("SAVEPOINT sp" + std::to_string(index)); !begun) return std::unexpected(begun.error());
    savepoint_ = index;
    ++active_transaction->depth;
    done_ = false;
    return Ok();
  }
  lock_ = std::unique_lock(db_->write_mutex());
  auto lease = db_->Acquire();
  if (!lease) return std::unexpected(lease.error());
  lease_ = std::move(*lease);
  conn_ = lease_.get();
  if (!transaction) return Ok();
  if (auto begun = conn_->Execute("BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
  active_ = std::make_unique<Active>(Active{db_.get(), conn_, 0});
  previous_ = active_transaction;
  active_transaction = active_.get();
  done_ = false;
  return Ok();
}

Status WriteScope::BeginStatement() {
  db_ = CurrentDatabase();
  if (!db_) return Fail(NotConnected());
  if (!active_transaction || active_transaction->db != db_.get()) return Begin();
  if (auto open = StillInTransaction(*active_transaction->conn); !open) return open;
  conn_ = active_transaction->conn;
  borrowed_ = true;
  done_ = false;
  return Ok();
}

Status WriteScope::Commit() {
  if (borrowed_) {
    done_ = true;
    return Ok();
  }
  if (done_) return Ok();  // autocommit mode: nothing to commit
  if (auto open = StillInTransaction(*conn_); !open) return open;
  auto committed = savepoint_ >= 0 ? conn_->Execute("RELEASE sp" + std::to_string(savepoint_)) : conn_->Execute("COMMIT");
  if (savepoint_ < 0) conn_->SettleCommit();
  if (!committed) return std::unexpected(committed.error());
  done_ = true;
  return Ok();
}

}  // namespace vorn::storage
