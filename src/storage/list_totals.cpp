/*
 * Caches row totals of list queries per table, keyed by the lower-cased table name, and keeps them
 * correct across commits. A reader takes a Ticket with Open before counting, then uses it with
 * Find or Remember; both refuse the ticket once a commit on that table, or any schema commit, has
 * begun or ended since. A commit reports its TableChanges with BeginCommit before and EndCommit
 * after, and between the two that table's totals are unusable.
 */
#include "storage/list_totals.h"

namespace vorn::storage {
namespace {

// Filtered totals kept per table before the oldest are dropped.
constexpr size_t kFilteredLimit = 64;

// Lower-cases ASCII letters only, so "Orders" and "ORDERS" share an entry while other bytes, such
// as UTF-8 Cyrillic, stay as they are.
void AssignTableKey(std::string& key, std::string_view table) {
  key.assign(table);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace

std::string TableKey(std::string_view table) {
  std::string key;
  AssignTableKey(key, table);
  return key;
}

void TableChanges::Add(std::string_view table, int64_t rows) {
  // Called for every row a statement changes: the key is built in a buffer kept between
  // calls, and a new string is made only for a table not seen before in the transaction.
  thread_local std::string key;
  AssignTableKey(key, table);
  auto found = tables.find(key);
  if (found == tables.end()) found = tables.emplace(key, Change{}).first;
  found->second.rows += rows;
}

void TableChanges::MarkInexact() {
  for (auto& [name, change] : tables) change.exact = false;
}

ListTotals::Ticket ListTotals::Open(std::string_view table) {
  Ticket ticket;
  ticket.table = TableKey(table);
  std::lock_guard lock(mu_);
  ticket.epoch = epoch_;
  const Table& state = tables_[ticket.table];
  ticket.generation = state.generation;
  // A ticket taken while a commit is in flight stays unusable even after that commit ends.
  ticket.usable = state.in_flight == 0 && in_flight_schema_ == 0;
  return ticket;
}

bool ListTotals::Valid(const Ticket& ticket, Table** table) {
  // Runs with mu_ already held by Find or Remember.
  if (!ticket.usable || ticket.epoch != epoch_ || in_flight_schema_ != 0) return false;
  auto found = tables_.find(ticket.table);
  if (found == tables_.end() || found->second.generation != ticket.generation || found->second.in_flight != 0)
    return false;
  *table = &found->second;
  return true;
}

std::optional<int64_t> ListTotals::Find(const Ticket& ticket, const std::string& key, bool whole_table) {
  std::lock_guard lock(mu_);
  Table* table = nullptr;
  if (!Valid(ticket, &table)) return std::nullopt;
  if (whole_table) return table->rows;
  auto found = table->filtered.find(key);
  if (found == table->filtered.end()) return std::nullopt;
  return found->second;
}

void ListTotals::Remember(const Ticket& ticket, const std::string& key, bool whole_table, int64_t total) {
  std::lock_guard lock(mu_);
  Table* table = nullptr;
  if (!Valid(ticket, &table)) return;
  if (whole_table) {
    table->rows = total;
    return;
  }
  // The 65th distinct filter empties the whole map, which then holds only the new key.
  if (table->filtered.size() >= kFilteredLimit) table->filtered.clear();
  table->filtered[key] = total;
}

void ListTotals::BeginCommit(const TableChanges& changes) {
  std::lock_guard lock(mu_);
  if (changes.schema) ++in_flight_schema_;
  for (const auto& [name, change] : changes.tables) {
    Table& table = tables_[name];
    ++table.in_flight;
    ++table.generation;
  }
}

void ListTotals::EndCommit(const TableChanges& changes) {
  std::lock_guard lock(mu_);
  for (const auto& [name, change] : changes.tables) {
    Table& table = tables_[name];
    if (table.in_flight > 0) --table.in_flight;
    // Raised again so that no ticket opened before this point matches.
    ++table.generation;
    table.filtered.clear();
    // A cached 10 with an exact change of -3 becomes 7; an inexact change, or no cached total,
    // leaves the total unknown.
    if (table.rows && change.exact) {
      *table.rows += change.rows;
    } else {
      table.rows.reset();
    }
  }
  if (changes.schema) {
    if (in_flight_schema_ > 0) --in_flight_schema_;
    // The new epoch invalidates every outstanding ticket, whatever table it names.
    ++epoch_;
    for (auto& [name, table] : tables_) {
      table.rows.reset();
      table.filtered.clear();
    }
  }
}

}  // namespace vorn::storage
