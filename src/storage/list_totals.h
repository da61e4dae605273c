#pragma once
// Remembered list totals. Counting the rows of a large table scans all of them, so the
// totals of list queries are kept between calls and stay valid while the tables they count
// do not change. Each write transaction tells, when it commits, which tables it changed and
// by how many rows: a table's whole-table total is moved by that number (no recount), its
// totals under a search or filter are dropped, and every other table keeps its totals.
//
// A reader takes a `Ticket` for the table before its read snapshot starts and uses or
// stores a total only under that ticket, so a total counted from a snapshot older than a
// commit is never taken for one counted after it. While a commit that changed the table is
// on its way (between just before COMMIT and the moment its changes are applied here),
// tickets of that table are not usable and readers count for themselves.
//
// Only writes made through this process's connections are seen; another process writing
// the same file is not.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorn::storage {

// What one transaction did to the tables' row counts.
struct TableChanges {
  struct Change {
    int64_t rows = 0;    // rows inserted minus rows deleted
    bool exact = true;   // false: the number is not known (the whole-table total is dropped)
  };
  std::unordered_map<std::string, Change> tables;  // by TableKey
  bool schema = false;  // tables created, dropped, altered: every total is dropped

  bool empty() const { return tables.empty() && !schema; }
  void clear() {
    tables.clear();
    schema = false;
  }
  void Add(std::string_view table, int64_t rows);
  void MarkInexact();  // after a partial rollback the numbers of every changed table are unknown
};

// Tables compare like SQLite compares their names: ASCII letters in any case.
std::string TableKey(std::string_view table);

class ListTotals {
 public:
  struct Ticket {
    std::string table;  // TableKey
    uint64_t generation = 0;
    uint64_t epoch = 0;
    bool usable = false;
  };

  // Before the reader's snapshot starts.
  Ticket Open(std::string_view table);
  // The remembered total for `key`; `whole_table` when the key counts every row.
  std::optional<int64_t> Find(const Ticket& ticket, const std::string& key, bool whole_table);
  void Remember(const Ticket& ticket, const std::string& key, bool whole_table, int64_t total);

  // Just before the changes become visible to other connections, and once they are.
  void BeginCommit(const TableChanges& changes);
  void EndCommit(const TableChanges& changes);

 private:
  struct Table {
    uint64_t generation = 0;  // moves at every commit that changed the table
    int in_flight = 0;        // commits changing the table on their way
    std::optional<int64_t> rows;
    std::unordered_map<std::string, int64_t> filtered;
  };
  bool Valid(const Ticket& ticket, Table** table);

  std::mutex mu_;
  uint64_t epoch_ = 0;
  int in_flight_schema_ = 0;
  std::unordered_map<std::string, Table> tables_;
};

}  // namespace vorn::storage
