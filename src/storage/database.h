#pragma once
// The database handle inside storage: a pool of SQLite connections, each with its own
// cache of prepared statements, an in-process write lock, and the scopes through which
// every storage function reaches a connection:
//  - ReadScope: the current thread's write transaction when there is one, otherwise a
//    pooled connection (optionally inside a read transaction, for a consistent snapshot);
//  - WriteScope: BEGIN IMMEDIATE under the write lock, or a savepoint when the thread is
//    already inside a write transaction.
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/value.h"
#include "storage/fair_mutex.h"
#include "storage/list_totals.h"

namespace vorn::storage {

// How each new connection is set up (from the path given to Connect).
struct ConnectionOptions {
  std::string filename;             // for sqlite3_open_v2
  bool uri = false;                 // filename is a "file:" URI
  std::vector<std::string> pragmas; // run in order on every new connection
};

class Connection;

// A prepared statement borrowed from a connection's cache (or owned when the cached one
// is busy); reset and returned on destruction.
class Statement {
 public:
  Statement() = default;
  Statement(Connection* conn, sqlite3_stmt* stmt, bool* busy_flag);
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  sqlite3_stmt* get() const { return stmt_; }
  // Binds the values to ?1..?n by kind (integer, real, text, boolean as 1/0, date-time as
  // local "YYYY-MM-DD HH:MM:SS", null); lists and records cannot be bound.
  Status Bind(const std::vector<Value>& params);
  // Binds one value to ?index (from 1), as above.
  Status Bind(int index, const Value& value);
  // One step: true with a row, false when done.
  Result<bool> Step();
  // Steps to the end and returns every row as a record: NULL as the empty text, text in a
  // DATE/DATETIME/TIMESTAMP column as a date-time when it reads as one.
  Result<std::vector<Record>> scanRows();
  // Steps to the end ignoring rows; the number of rows changed.
  Result<int64_t> Run();
  // The column of the current row as a Value (NULL as the empty text).
  Value Column(int index) const;

 private:
  void Release();
  Connection* conn_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool* busy_ = nullptr;  // the cache entry's flag; null when the statement is owned
};

class Connection {
 public:
  explicit Connection(sqlite3* db) : db_(db) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_; }
  Error LastError() const;
  // A prepared statement for exactly one SQL statement (a text holding more is refused).
  Result<Statement> Prepare(const std::string& sql);
  // Prepare, bind, run to the end.
  Result<int64_t> Execute(const std::string& sql, const std::vector<Value>& params = {});
  Result<std::vector<Record>> Select(const std::string& sql, const std::vector<Value>& params = {});
  // Runs a fixed SQL text (may hold several statements), no parameters.
  Status ExecuteBatch(const char* sql);
  // Deletes every row of `table` (a name, unquoted); returns how many there were.
  Result<int64_t> DeleteAllRows(const std::string& table);

  // Reports the row changes of this connection's commits to `totals` (set once, right
  // after opening, before any statement).
  void TrackChanges(ListTotals* totals);
  // Hands a commit seen by the commit hook to `totals` as done; called once control is
  // back after COMMIT (or after a statement that committed on its own).
  void SettleCommit();
  // After ROLLBACK TO a savepoint: the row numbers gathered so far are no longer known.
  void ForgetRowNumbers() { changes_.MarkInexact(); }

 private:
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
    bool schema = false;  // may create, drop or alter a table
  };
  void Trim();
  static void OnRowChange(void* self, sqlite3* db, int op, const char* database, const char* table, sqlite3_int64,
                          sqlite3_int64);
  bool DeleteReachesBeyond(const std::string& table);
  static int OnCommit(void* self);
  static void OnRollback(void* self);
  sqlite3* db_;
  std::unordered_map<std::string, Cached> cache_;
  ListTotals* totals_ = nullptr;
  TableChanges changes_;     // of the open transaction
  TableChanges committing_;  // handed to totals_ by the commit hook, not settled yet
};

class Database : public std::enable_shared_from_this<Database> {
 public:
  explicit Database(ConnectionOptions options) : options_(std::move(options)) {}
  ~Database();

  // Opens a new connection, set up with the options, the fixed settings and utf_lower.
  // `stage` receives where a failure happened (0 open, 1 settings).
  Result<std::unique_ptr<Connection>> OpenConnection(int* stage = nullptr) const;

  // A pooled connection; returned to the pool when the lease goes away.
  class Lease {
   public:
    Lease() = default;
    Lease(std::shared_ptr<Database> db, std::unique_ptr<Connection> conn)
        : db_(std::move(db)), conn_(std::move(conn)) {}
    Lease(Lease&&) = default;
    Lease& operator=(Lease&&) = default;
    ~Lease();
    Connection& operator*() const { return *conn_; }
    Connection* get() const { return conn_.get(); }

   private:
    std::shared_ptr<Database> db_;
    std::unique_ptr<Connection> conn_;
  };
  Result<Lease> Acquire();
  void Adopt(std::unique_ptr<Connection> conn);  // puts an open connection into the pool

  FairMutex& write_mutex() { return write_mu_; }
  ListTotals& totals() const { return *totals_; }

 private:
  void Return(std::unique_ptr<Connection> conn);
  ConnectionOptions options_;
  std::mutex pool_mu_;
  std::vector<std::unique_ptr<Connection>> idle_;
  FairMutex write_mu_;
  std::unique_ptr<ListTotals> totals_ = std::make_unique<ListTotals>();
};

// The process-wide handle (null before Connect).
std::shared_ptr<Database> CurrentDatabase();
void SetCurrentDatabase(std::shared_ptr<Database> db);

// The error of a storage call made before Connect.
Error NotConnected();

class ReadScope {
 public:
  ReadScope() = default;
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
  ~ReadScope();
  // `snapshot`: run the following reads in one read transaction (ignored inside a write
  // transaction, which is a snapshot already).
  Status Open(bool snapshot = false);
  Connection& conn() const { return *conn_; }
  // The remembered list totals, unless the reads see a write transaction's own changes.
  ListTotals* totals() const { return in_write_ ? nullptr : &db_->totals(); }

 private:
  std::shared_ptr<Database> db_;
  Database::Lease lease_;
  Connection* conn_ = nullptr;
  bool in_snapshot_ = false;
  bool in_write_ = false;
};

class WriteScope {
 public:
  // The write transaction of the current thread.
  struct Active {
    Database* db = nullptr;
    Connection* conn = nullptr;
    int depth = 0;  // savepoints currently open inside it
  };
  WriteScope() = default;
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  ~WriteScope();  // rolls back what was not committed
  // `transaction` false: only the write lock and a connection, statements in autocommit
  // mode (for one statement that cannot run inside a transaction, such as a checkpoint).
  // Inside the thread's transaction both modes open a savepoint.
  Status Begin(bool transaction = true);
  // For work of exactly one statement, which SQLite makes atomic by itself, or work whose
  // caller rolls its transaction back when it fails: as Begin(), but inside the thread's
  // transaction it opens no savepoint and only borrows the connection.
  Status BeginStatement();
  Status Commit();
  Connection& conn() const { return *conn_; }

 private:
  std::shared_ptr<Database> db_;
  std::unique_lock<FairMutex> lock_;
  Database::Lease lease_;
  Connection* conn_ = nullptr;
  Active* previous_ = nullptr;
  std::unique_ptr<Active> active_;
  int savepoint_ = -1;  // >= 0 when nested
  bool borrowed_ = false;  // BeginStatement inside the thread's transaction
  bool done_ = true;
};

// The last error of a connection: a full disk and a read-only database in Russian words,
// other failures in the library's text.
Error DescribeError(sqlite3* db);

// A text typed as «25.12.2025 14:30» in its storage form «2025-12-25 14:30:00»; nothing for
// any other text.
std::optional<std::string> StorageDateTime(const std::string& text);

// Inserts `record` (every key a column, every value bound) into `table`; the new row's id.
// An empty record inserts a row of defaults.
Result<int64_t> insertData(Connection& conn, const std::string& table, const Record& record);

// A prepared statement on the movements of register or journal table `table`, or nothing when
// the table holds none (it is missing or has no "parent_id"): the table is looked at only
// when the statement fails to prepare.
Result<std::optional<Statement>> PrepareOnMovements(Connection& conn, const std::string& table, const std::string& sql);

// Registers utf_lower on a connection.
int RegisterUtfLower(sqlite3* db);

}  // namespace vorn::storage
