// Lists: pages with search, category and totals, trees of hierarchical collections, and
// the raw query entry points.
#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "core/numbers.h"
#include "core/unicode.h"
#include "storage/database.h"
#include "storage/object_info.h"
#include "storage/pages.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace {

bool Searchable(const std::string& type) {
  return type == data_type::kString || type == data_type::kNumber || type == data_type::kRef ||
         type == data_type::kDate || type == data_type::kDateTime;
}

// The first "ВЫБОР" field that points at the object itself.
const FieldMetadata* ParentField(const ObjectMetadata& object) {
  for (const auto& field : object.Fields)
    if (field.Type == data_type::kRef && field.RefTo == object.Name) return &field;
  return nullptr;
}

// Roots from `offset`, at most `size` of them (all when size is negative, as SQL's LIMIT).
std::vector<Record> paginateRootNodes(std::vector<Record> roots, int64_t offset, int64_t size) {
  const int64_t total = static_cast<int64_t>(roots.size());
  const int64_t begin = std::clamp<int64_t>(offset, 0, total);
  // min(size, total) keeps begin + size from overflowing when size is near INT64_MAX. For example,
  // with 5 roots, offset 2 and size 2, begin is 2 and end is 4, so roots 2 and 3 are returned.
  // With offset 10, begin and end are both 5 and the page is empty.
  const int64_t end = size < 0 ? total : std::clamp<int64_t>(begin + std::min(size, total), begin, total);
  return {std::make_move_iterator(roots.begin() + begin), std::make_move_iterator(roots.begin() + end)};
}

// BEGIN, COMMIT and the like would end or leave open the transactions storage manages.
bool ControlsTransactions(sqlite3_stmt* stmt) {
  std::string_view sql = sqlite3_sql(stmt);
  while (!sql.empty() && (IsSpace(static_cast<unsigned char>(sql.front())) || sql.front() == '(')) sql.remove_prefix(1);
  std::string word = ToUpper(sql.substr(0, sql.find_first_of(" \t\r\n;")));
  return word == "BEGIN" || word == "COMMIT" || word == "END" || word == "ROLLBACK" || word == "SAVEPOINT" ||
         word == "RELEASE";
}

// Runs one statement: reads on any connection, a writing statement under the write lock.
Result<std::vector<Record>> RunStatement(const std::string& sql, const std::vector<Value>& params) {
  {
    // The inner block ends the read scope before the write scope opens, so no read connection is
    // held while the write lock is taken.
    ReadScope scope;
    if (auto opened = scope.Open(); !opened) return std::unexpected(opened.error());
    auto stmt = scope.conn().Prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    if (ControlsTransactions(stmt->get())) return Fail("управление транзакциями в запросе не допускается");
    // A read-only statement runs here on the statement already prepared. Anything else falls
    // through and is prepared again on the write connection by Select.
    if (sqlite3_stmt_readonly(stmt->get())) {
      if (auto bound = stmt->Bind(params); !bound) return std::unexpected(bound.error());
      return stmt->scanRows();
    }
  }
  WriteScope tx;
  // A writing statement runs in its own transaction. A failed Select or Commit returns its error,
  // and rows are returned only after Commit succeeds.
  if (auto begun = tx.Begin(false); !begun) return std::unexpected(begun.error());
  auto rows = tx.conn().Select(sql, params);
  if (!rows) return rows;
  if (auto committed = tx.Commit(); !committed) return std::unexpected(committed.error());
  return rows;
}

// Puts every level of a tree in the order of `rank` (a record's position by id).
void SortTree(std::vector<Record>& nodes, const std::unordered_map<int64_t, size_t>& rank) {
  auto position = [&](const Record& node) {
    auto found = rank.find(ConvertID(Get(node, "id")));
    // Ids missing from rank get rank.size(), so they sort after every ranked node; stable_sort
    // keeps their relative order.
    return found == rank.end() ? rank.size() : found->second;
  };
  std::stable_sort(nodes.begin(), nodes.end(),
                   [&](const Record& a, const Record& b) { return position(a) < position(b); });
  // Each node's "_children" list is moved out, sorted by the same rank recursively, and put back
  // as a record list, so every level follows the list order.
  for (Record& node : nodes) {
    auto children = node.find("_children");
    if (children == node.end() || !children->second.IsList()) continue;
    std::vector<Record> kids;
    for (Value& kid : children->second.AsList())
      if (kid.IsRecord()) kids.push_back(std::move(kid.AsRecord()));
    SortTree(kids, rank);
    children->second = Value::RecordList(std::move(kids));
  }
}

// The number of rows of `table` (quoted) that `where` ("WHERE ..." or empty) lets through.
// Counting scans every matching row, so the total is remembered under `ticket` (taken
// before the reader's snapshot) until the table changes; a whole-table total follows the
// rows written, without counting again.
Result<int64_t> RememberedCount(Connection& conn, ListTotals* totals, const ListTotals::Ticket& ticket,
                                const std::string& table, const std::string& where, const std::vector<Value>& params) {
  const std::string count_sql = fmt::format("SELECT COUNT(*) AS n FROM {} {}", table, where);
  // Each parameter with its length, so that no two lists of parameters read alike.
  std::string key = count_sql;
  // A text "ab" adds "\x1f2:ab" to the key, so different parameter lists never produce the same
  // key.
  for (const auto& param : params) {
    const std::string text = ToText(param);
    key += fmt::format("\x1f{}:{}", text.size(), text);
  }
  // With no WHERE, the total is the whole-table one that commits move by their row counts. Any
  // filtered total is dropped when the table changes.
  const bool whole_table = where.empty();
  // A null totals skips both Find and Remember, so every such call counts again.
  if (auto cached = totals ? totals->Find(ticket, key, whole_table) : std::nullopt) return *cached;
  auto counted = conn.Select(count_sql, params);
  if (!counted) return std::unexpected(counted.error());
  // An empty result reads as a total of 0.
  const int64_t total = counted->empty() ? 0 : ConvertID(Get(counted->front(), "n"));
  if (totals) totals->Remember(ticket, key, whole_table, total);
  return total;
}

}  // namespace

ListOrder OpeningOrder(const ObjectMetadata& object) {
  // Documents with a Дата field open newest first. Objects with Наименование open by name
  // ascending. Otherwise the order is by id, descending for documents only.
  if (object.Type == object_type::kDocument && object.FindField("Дата")) return {"Дата", true};
  if (object.FindField("Наименование")) return {"Наименование", false};
  return {"id", object.Type == object_type::kDocument};
}

std::string OrderClause(const std::string& object, const ListOrder& order) {
  const ObjectInfo info = LookUp(object);
  const std::string direction = order.descending ? "DESC" : "ASC";
  // A column not found in the metadata falls back to id, so a caller's name reaches the SQL only
  // if it is a known field. id is added after it to break ties, which keeps pages stable:
  // {"Наименование", false} gives "\"Наименование\" ASC, id ASC".
  const bool known = order.column == "id" || (info.meta && info.meta->FindField(order.column));
  if (!known || order.column == "id") return "id " + direction;
  return QuoteIdentifier(order.column) + " " + direction + ", id " + direction;
}

Result<ListResult> ListAdvanced(const std::string& object, const std::string& search, int64_t page, int64_t size,
                                const std::string& category, const ListOrder& order, const std::string& condition) {
  // The offset is size × (page − 1), with any page below 1 treated as 1. Page 3 of size 20 gives
  // 40. SaturatingProduct bounds the product instead of letting it overflow.
  const int64_t offset = SaturatingProduct(size, std::max<int64_t>(page, 1) - 1);
  const ObjectInfo info = LookUp(object);
  const std::string table = QuoteIdentifier(info.Table());

  std::vector<std::string> conditions;
  std::vector<Value> params;
  if (!condition.empty()) conditions.push_back("(" + condition + ")");
  // Search applies only when metadata exists. The pattern is lowercased and each searchable column
  // goes through utf_lower. One parameter is pushed per placeholder, so params stay in placeholder
  // order: search first, then category.
  if (!search.empty() && info.meta) {
    const Value pattern("%" + ToLower(search) + "%");
    std::string group = "(id LIKE ?";
    params.push_back(pattern);
    for (const auto& field : info.meta->Fields) {
      if (!Searchable(field.Type)) continue;
      group += " OR utf_lower(" + QuoteIdentifier(field.Name) + ") LIKE ?";
      params.push_back(pattern);
    }
    conditions.push_back(group + ")");
  }
  if (!category.empty()) {
    // The category matches case-insensitively on both sides.
    conditions.push_back(R"(utf_lower("Категория") = utf_lower(?))");
    params.emplace_back(category);
  }
  std::string where;
  // Two conditions give "WHERE (a) AND (b)"; no conditions leave where empty.
  for (size_t i = 0; i < conditions.size(); ++i) where += (i == 0 ? "WHERE " : " AND ") + conditions[i];

  ReadScope scope;
  if (auto opened = scope.Open(true); !opened) return std::unexpected(opened.error());
  Connection& conn = scope.conn();

  // A tree is built only when nothing filters the list. In that case the whole table is read and
  // paging and the total count roots, not rows.
  const FieldMetadata* parent =
      search.empty() && category.empty() && condition.empty() && info.meta ? ParentField(*info.meta) : nullptr;
  if (parent) {
    auto rows = conn.Select(fmt::format("SELECT * FROM {} ORDER BY {}", table, OrderClause(object, order)));
    if (!rows) return std::unexpected(rows.error());
    // The tree is built from the rows in id order, as parents named alike are told apart,
    // and then each level is put in the list's order.
    std::unordered_map<int64_t, size_t> rank;
    // rank holds each id's position in the list order. The rows are then re-sorted by id, so
    // BuildTree's name map, which keeps the last record with a name, ends up holding the greatest
    // id for that name.
    for (size_t i = 0; i < rows->size(); ++i) rank[ConvertID(Get((*rows)[i], "id"))] = i;
    std::stable_sort(rows->begin(), rows->end(), [](const Record& a, const Record& b) {
      return ConvertID(Get(a, "id")) < ConvertID(Get(b, "id"));
    });
    std::vector<Record> roots = BuildTree(*rows, parent->Name);
    SortTree(roots, rank);
    ListResult result;
    result.total = static_cast<int64_t>(roots.size());
    // The page is cut from the sorted roots; each root carries its whole subtree.
    result.records = paginateRootNodes(std::move(roots), offset, size);
    return result;
  }

  // Taken before the page query opens the snapshot the total is counted in.
  ListTotals* totals = scope.totals();
  // A default Ticket is not usable and is used only when totals is null.
  const ListTotals::Ticket ticket = totals ? totals->Open(info.Table()) : ListTotals::Ticket{};
  std::vector<Value> page_params = params;
  // A negative size becomes a negative LIMIT, which SQLite reads as no limit.
  page_params.emplace_back(size);
  page_params.emplace_back(offset);
  auto rows = conn.Select(
      fmt::format("SELECT * FROM {} {} ORDER BY {} LIMIT ? OFFSET ?", table, where, OrderClause(object, order)),
      page_params);
  if (!rows) return std::unexpected(rows.error());
  ListResult result;
  result.records = std::move(*rows);

  // The count gets the filter parameters without LIMIT and OFFSET, so it counts every matching
  // row.
  auto counted = RememberedCount(conn, totals, ticket, table, where, params);
  if (!counted) return std::unexpected(counted.error());
  result.total = *counted;
  return result;
}

Result<int64_t> CountWhere(const std::string& object, const std::string& condition, const std::vector<Value>& params) {
  const std::string table = ResolveTableName(object);
  ReadScope scope;
  if (auto opened = scope.Open(true); !opened) return std::unexpected(opened.error());
  ListTotals* totals = scope.totals();
  // The ticket takes the unquoted table name and the count takes the quoted one, so both refer to
  // the same table.
  const ListTotals::Ticket ticket = totals ? totals->Open(table) : ListTotals::Ticket{};
  return RememberedCount(scope.conn(), totals, ticket, QuoteIdentifier(table),
                         condition.empty() ? "" : "WHERE " + condition, params);
}

Result<ListResult> ListTreeLevel(const std::string& object, int64_t parent, int64_t page, int64_t size,
                                 const ListOrder& order) {
  const ObjectInfo info = LookUp(object);
  const FieldMetadata* field = info.meta ? ParentField(*info.meta) : nullptr;
  // Without a self-referencing field there is no tree, and the level is the plain list.
  if (!field) return ListAdvanced(object, "", page, size, "", order);
  const std::string table = QuoteIdentifier(info.Table());
  const std::string up = QuoteIdentifier(field->Name);
  const std::string name = QuoteIdentifier(info.NameColumn());
  const int64_t offset = SaturatingProduct(size, std::max<int64_t>(page, 1) - 1);

  ReadScope scope;
  if (auto opened = scope.Open(true); !opened) return std::unexpected(opened.error());
  Connection& conn = scope.conn();
  // A record's parent field holds the parent's name (as saved) or its id (as typed).
  std::string where;
  std::vector<Value> params;
  if (parent > 0) {
    auto named = conn.Select(fmt::format("SELECT {} AS n FROM {} WHERE id = ?", name, table), {Value(parent)});
    if (!named) return std::unexpected(named.error());
    // An unknown parent id gives an empty result, not an error.
    if (named->empty()) return ListResult{};
    // An empty name falls back to the id text, so both OR arms then match the id. For parent 7
    // named "Склады", children are the rows whose field is "Склады" or "7", excluding row 7
    // itself.
    const std::string parent_name = TrimSpace(ToText(Get(named->front(), "n")));
    where = fmt::format("WHERE ({0} = ? OR {0} = ?) AND id <> ?", up);
    params = {Value(parent_name.empty() ? std::to_string(parent) : parent_name), Value(std::to_string(parent)),
              Value(parent)};
  } else {
    where = fmt::format(
        "WHERE {0} IS NULL OR {0} IN ('', '0') OR (NOT EXISTS (SELECT 1 FROM {1} p WHERE p.{2} = t.{0} AND p.id <> t.id) "
        "AND NOT EXISTS (SELECT 1 FROM {1} p WHERE p.id = t.{0} AND p.id <> t.id))",
        up, table, name);
  }
  // A row has children if another row refers to it by its non-empty name or by its id as text.
  const std::string has_children = fmt::format(
      "(EXISTS (SELECT 1 FROM {0} c WHERE c.{1} = t.{2} AND t.{2} <> '' AND c.id <> t.id) OR "
      "EXISTS (SELECT 1 FROM {0} c WHERE c.{1} = CAST(t.id AS TEXT) AND c.id <> t.id)) AS _has_children",
      table, up, name);
  std::vector<Value> page_params = params;
  page_params.emplace_back(size);
  page_params.emplace_back(offset);
  auto rows = conn.Select(fmt::format("SELECT t.*, {} FROM {} t {} ORDER BY {} LIMIT ? OFFSET ?", has_children, table,
                                      where, OrderClause(object, order)),
                          page_params);
  if (!rows) return std::unexpected(rows.error());
  // The count keeps the alias t because the root condition refers to t. This total is counted on
  // every call and never remembered.
  auto counted = conn.Select(fmt::format("SELECT COUNT(*) AS n FROM {} t {}", table, where), params);
  if (!counted) return std::unexpected(counted.error());
  ListResult result;
  result.records = std::move(*rows);
  result.total = counted->empty() ? 0 : ConvertID(Get(counted->front(), "n"));
  return result;
}

Result<std::vector<Record>> ListFlat(const std::string& object) {
  ReadScope scope;
  if (auto opened = scope.Open(); !opened) return std::unexpected(opened.error());
  // Every row in id order, with no paging or totals.
  return scope.conn().Select(fmt::format("SELECT * FROM {} ORDER BY id ASC", QuoteIdentifier(ResolveTableName(object))));
}

Result<std::vector<Record>> QueryRaw(const std::string& sql) { return RunStatement(sql, {}); }

std::optional<ListResult> QueryPageWithTotal(const std::string& sql, int64_t limit, int64_t offset) {
  static const std::string kTotal = "#всего";
  ReadScope scope;
  // Any failure in this function gives nullopt, with no error detail.
  if (!scope.Open()) return std::nullopt;
  std::vector<std::string> names;
  {
    // The query is prepared alone to check that it is read-only and to collect its column names.
    auto alone = scope.conn().Prepare(sql);
    if (!alone || ControlsTransactions(alone->get()) || !sqlite3_stmt_readonly(alone->get())) return std::nullopt;
    for (int i = 0; i < sqlite3_column_count(alone->get()); ++i) names.emplace_back(sqlite3_column_name(alone->get(), i));
  }
  // A query that already has this column is refused, because its values would be taken as the
  // total and then erased.
  if (std::ranges::find(names, kTotal) != names.end()) return std::nullopt;
  names.push_back(kTotal);
  // The window counts every row of the query while only the page's rows are returned, in
  // the query's own order.
  auto paged = scope.conn().Prepare(
      fmt::format("SELECT *, COUNT(*) OVER () AS {} FROM ({}) LIMIT ? OFFSET ?", QuoteIdentifier(kTotal), sql));
  // The wrapped query must give exactly the original columns plus the total, in that order;
  // anything else gives nullopt.
  if (!paged || sqlite3_column_count(paged->get()) != static_cast<int>(names.size())) return std::nullopt;
  for (int i = 0; i < sqlite3_column_count(paged->get()); ++i)
    if (names[i] != sqlite3_column_name(paged->get(), i)) return std::nullopt;
  if (!paged->Bind({Value(limit), Value(offset)})) return std::nullopt;
  auto rows = paged->scanRows();
  // An empty page past the start has no row to carry the window count, so no total can be given.
  // An empty page at offset 0 means a total of 0.
  if (!rows || (rows->empty() && offset > 0)) return std::nullopt;
  ListResult page;
  page.total = rows->empty() ? 0 : ConvertID(Get(rows->front(), kTotal));
  // Every row carries the same count, so only the first is read before the column is removed.
  for (Record& row : *rows) row.erase(kTotal);
  page.records = std::move(*rows);
  return page;
}

Result<std::vector<Record>> Query(const std::string& sql, const std::vector<Value>& params) {
  return RunStatement(sql, params);
}

Result<int64_t> Exec(const std::string& sql, const std::vector<Value>& params) {
  // Unlike RunStatement, every statement here runs under the write lock, read-only ones included.
  WriteScope tx;
  if (auto begun = tx.Begin(false); !begun) return std::unexpected(begun.error());
  auto stmt = tx.conn().Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (ControlsTransactions(stmt->get())) return Fail("управление транзакциями в запросе не допускается");
  if (auto bound = stmt->Bind(params); !bound) return std::unexpected(bound.error());
  auto changed = stmt->Run();
  if (!changed) return changed;
  if (auto committed = tx.Commit(); !committed) return std::unexpected(committed.error());
  return changed;
}

std::vector<Record> BuildTree(const std::vector<Record>& records, const std::string& parentField) {
  // Every node is shared: a child appended to its parent's "_children" is the same record
  // that carries its own children.
  std::vector<Value> nodes;
  std::vector<ValueList*> children;
  // Reserving both vectors keeps nodes from reallocating, so the pointers kept in children stay
  // valid. Without it they would dangle after a later emplace_back.
  nodes.reserve(records.size());
  children.reserve(records.size());
  std::unordered_map<int64_t, size_t> by_id;
  std::unordered_map<std::string, size_t> by_name;
  for (size_t i = 0; i < records.size(); ++i) {
    Record node = records[i];
    ValueList empty;
    empty.of_records = true;
    node["_children"] = Value(std::move(empty));
    nodes.emplace_back(std::move(node));
    children.push_back(&nodes.back().AsRecord()["_children"].AsList());
    const Record& record = records[i];
    // With duplicate ids, the later record wins.
    by_id[ConvertID(Get(record, "id"))] = i;
    const Value& name = Get(record, "Наименование");
    const Value& number = Get(record, "Номер");
    // A record is known by Наименование, or by Номер when the name is empty. A later record with
    // the same text replaces an earlier one.
    if (name.IsText() && !name.AsText().empty()) {
      by_name[name.AsText()] = i;
    } else if (number.IsText() && !number.AsText().empty()) {
      by_name[number.AsText()] = i;
    }
  }

  std::vector<size_t> roots;
  std::vector<std::vector<size_t>> kids(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const Value& parent = Get(records[i], parentField);
    if (parent.IsNull() || (parent.IsText() && (parent.AsText().empty() || parent.AsText() == "0"))) {
      roots.push_back(i);
      continue;
    }
    // A text parent is tried first as a name, then as an id. A reference to itself is ignored.
    if (parent.IsText()) {
      auto named = by_name.find(parent.AsText());
      if (named != by_name.end() && named->second != i) {
        kids[named->second].push_back(i);
        continue;
      }
    }
    // Parent "12" with no record named "12" is looked up as id 12. An id of 0 or one not found
    // makes the record a root.
    const int64_t parent_id = ConvertID(parent);
    auto found = parent_id != 0 ? by_id.find(parent_id) : by_id.end();
    if (found != by_id.end() && found->second != i) {
      kids[found->second].push_back(i);
    } else {
      roots.push_back(i);
    }
  }

  // Link only what hangs under a root: records in a parent cycle stay out of every
  // "_children" list, so no returned record ever contains itself.
  std::vector<size_t> pending = roots;
  while (!pending.empty()) {
    size_t i = pending.back();
    pending.pop_back();
    for (size_t kid : kids[i]) {
      children[i]->push_back(nodes[kid]);
      pending.push_back(kid);
    }
  }
  std::vector<Record> out;
  out.reserve(roots.size());
  // Roots come out in their original record order.
  for (size_t i : roots) out.push_back(nodes[i].AsRecord());
  return out;
}

}  // namespace vorn::storage
