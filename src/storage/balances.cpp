// Register balances. A register under balance control keeps running totals: one row per
// combination of its dimension values with the sum of _type * resource for each resource,
// kept by triggers on the register table in the same transaction as every movement written,
// changed or deleted (by any statement, and undone with it by a rollback). A balance is then
// read from the few total rows that match instead of summing the register's whole history.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/unicode.h"
#include "metadata/registry.h"
#include "metadata/tables.h"
#include "storage/balances.h"
#include "storage/database.h"
#include "storage/sql_text.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace {

bool Empty(const Value& value) { return value.IsNull() || (value.IsText() && value.AsText().empty()); }

std::vector<const FieldMetadata*> FieldsWhere(const ObjectMetadata& reg, bool FieldMetadata::*flag) {
  std::vector<const FieldMetadata*> fields;
  for (const auto& field : reg.Fields)
    if (field.*flag) fields.push_back(&field);
  return fields;
}

// Whether the register keeps running totals: an accumulation register under balance
// control with at least one dimension and one resource.
bool KeepsTotals(const ObjectMetadata& reg) {
  auto any = [&](bool FieldMetadata::*flag) { return std::ranges::any_of(reg.Fields, [&](const auto& f) { return f.*flag; }); };
  return reg.Type == object_type::kRegister && reg.ForbiddenNegative && any(&FieldMetadata::IsDimension) &&
         any(&FieldMetadata::IsResource);
}

// The dimensions the totals are kept by: those the documents' movement rules into the
// register map (posting's stock check and the balance control filter on exactly those),
// without dimensions that every movement fills with its own date, number or document text
// and that would make a total of every movement; all dimensions when no rule maps any.
std::vector<const FieldMetadata*> KeyDimensions(const ObjectMetadata& reg, const std::vector<ObjectMetadata>& objects) {
  std::set<std::string> mapped;
  for (const auto& object : objects)
    for (const auto& rule : object.Movements)
      if (rule.JournalName == reg.Name && rule.Mappings)
        for (const auto& [name, source] : *rule.Mappings) mapped.insert(name);
  std::vector<const FieldMetadata*> keys;
  for (const FieldMetadata* dim : FieldsWhere(reg, &FieldMetadata::IsDimension))
    if (mapped.contains(dim->Name)) keys.push_back(dim);
  return keys.empty() ? FieldsWhere(reg, &FieldMetadata::IsDimension) : keys;
}

// Names carry "#", which configured names never contain.
std::string TotalsTriggerName(const std::string& table, std::string_view event) {
  return table + "#итоги_" + std::string(event);
}

// The statement a trigger runs to add (sign "+") or take away (sign "-") one movement row
// (`row` is NEW or OLD) from the totals.
std::string ApplyRow(const ObjectMetadata& reg, const std::vector<const FieldMetadata*>& dims, const std::string& totals,
                     const std::string& row, char sign) {
  std::vector<std::string> columns, values, keys, updates;
  for (const FieldMetadata* dim : dims) {
    columns.push_back(QuoteIdentifier(dim->Name));
    keys.push_back(QuoteIdentifier(dim->Name));
    values.push_back(fmt::format("COALESCE({}.{}, '')", row, QuoteIdentifier(dim->Name)));
  }
  for (const FieldMetadata* res : FieldsWhere(reg, &FieldMetadata::IsResource)) {
    const std::string column = QuoteIdentifier(res->Name);
    columns.push_back(column);
    values.push_back(fmt::format("{}COALESCE({}.\"_type\" * {}.{}, 0)", sign, row, row, column));
    updates.push_back(fmt::format("{0} = {0} + excluded.{0}", column));
  }
  return fmt::format("INSERT INTO {} ({}) VALUES ({}) ON CONFLICT ({}) DO UPDATE SET {};", QuoteIdentifier(totals),
                     Join(columns, ", "), Join(values, ", "), Join(keys, ", "), Join(updates, ", "));
}

Status ExecuteTotalsStatement(Connection& conn, const std::string& sql) {
  auto done = conn.Execute(sql);
  if (!done) return std::unexpected(done.error());
  return Ok();
}

// name -> declared type of the columns of `table`, in their order.
std::vector<std::pair<std::string, std::string>> DeclaredColumns(Connection& conn, const std::string& table) {
  std::vector<std::pair<std::string, std::string>> columns;
  auto rows = conn.Select("SELECT name, type FROM pragma_table_info(?)", {Value(table)});
  if (rows)
    for (const auto& row : *rows) columns.emplace_back(ToText(Get(row, "name")), ToText(Get(row, "type")));
  return columns;
}

// The statement a trigger was created with, "" when there is no such trigger.
std::string StoredTrigger(Connection& conn, const std::string& name) {
  auto rows = conn.Select("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?", {Value(name)});
  return rows && !rows->empty() ? ToText(Get(rows->front(), "sql")) : "";
}

Status DropTotals(Connection& conn, const std::string& table) {
  for (const char* event : {"insert", "delete", "update"})
    if (auto dropped = ExecuteTotalsStatement(conn, "DROP TRIGGER IF EXISTS " + QuoteIdentifier(TotalsTriggerName(table, event)));
        !dropped)
      return dropped;
  return ExecuteTotalsStatement(conn, "DROP TABLE IF EXISTS " + QuoteIdentifier(RunningTotalsTable(table)));
}

// The totals table and its triggers as the register's fields ask for them now.
struct TotalsSchema {
  std::vector<const FieldMetadata*> dims;                     // the key, in the register's order
  std::vector<std::pair<std::string, std::string>> columns;  // name, declared type: the key, then the resources
  std::vector<std::pair<std::string, std::string>> triggers;  // name, CREATE TRIGGER statement
};

TotalsSchema WantedTotals(Connection& conn, const ObjectMetadata& reg, const std::string& table,
                          const std::vector<ObjectMetadata>& objects) {
  TotalsSchema wanted;
  wanted.dims = KeyDimensions(reg, objects);
  const std::string totals = RunningTotalsTable(table);
  // A dimension is stored with the type its movement column was declared with, so that a
  // value compares with it exactly as with the movements.
  const auto declared = DeclaredColumns(conn, table);
  for (const FieldMetadata* dim : wanted.dims) {
    auto it = std::ranges::find_if(declared, [&](const auto& column) { return EqualFold(column.first, dim->Name); });
    wanted.columns.emplace_back(dim->Name, it != declared.end() ? it->second : mapDSLTypeToSQL(dim->Type));
  }
  for (const FieldMetadata* res : FieldsWhere(reg, &FieldMetadata::IsResource)) wanted.columns.emplace_back(res->Name, "REAL");

  const std::string on = QuoteIdentifier(table);
  std::vector<std::string> watched = {QuoteIdentifier("_type")};
  for (const auto& [name, type] : wanted.columns) watched.push_back(QuoteIdentifier(name));
  const std::pair<std::string, std::string> bodies[] = {
      {"insert", fmt::format("AFTER INSERT ON {} BEGIN {} END", on, ApplyRow(reg, wanted.dims, totals, "NEW", '+'))},
      {"delete", fmt::format("AFTER DELETE ON {} BEGIN {} END", on, ApplyRow(reg, wanted.dims, totals, "OLD", '-'))},
      {"update", fmt::format("AFTER UPDATE OF {} ON {} BEGIN {} {} END", Join(watched, ", "), on,
                             ApplyRow(reg, wanted.dims, totals, "OLD", '-'), ApplyRow(reg, wanted.dims, totals, "NEW", '+'))},
  };
  for (const auto& [event, body] : bodies) {
    const std::string name = TotalsTriggerName(table, event);
    wanted.triggers.emplace_back(name, "CREATE TRIGGER " + QuoteIdentifier(name) + " " + body);
  }
  return wanted;
}

// Whether the database holds exactly `wanted`: a missing or different trigger may have let
// movements change without their totals, so anything else is built anew.
bool TotalsInPlace(Connection& conn, const std::string& table, const TotalsSchema& wanted) {
  const auto existing = DeclaredColumns(conn, RunningTotalsTable(table));
  const bool same_columns = std::ranges::equal(existing, wanted.columns, [](const auto& a, const auto& b) {
    return EqualFold(a.first, b.first) && EqualFold(a.second, b.second);
  });
  return same_columns && std::ranges::all_of(wanted.triggers, [&](const auto& trigger) {
           return StoredTrigger(conn, trigger.first) == trigger.second;
         });
}

// Creates the totals table, fills it from the movements and creates its triggers.
Status BuildTotals(Connection& conn, const std::string& table, const TotalsSchema& wanted) {
  const std::string totals = RunningTotalsTable(table);
  const auto& dims = wanted.dims;
  std::vector<std::string> definitions, key_columns, keys, all_columns, sums;
  for (size_t i = 0; i < wanted.columns.size(); ++i) {
    const auto& [name, type] = wanted.columns[i];
    const std::string column = QuoteIdentifier(name);
    all_columns.push_back(column);
    if (i < dims.size()) {
      definitions.push_back(column + " " + type + " NOT NULL");
      key_columns.push_back(column);
      keys.push_back(fmt::format("COALESCE({}, '')", column));
    } else {
      definitions.push_back(column + " " + type + " NOT NULL DEFAULT 0");
      sums.push_back(fmt::format("TOTAL(\"_type\" * {})", column));
    }
  }
  std::vector<std::string> statements = {
      fmt::format("CREATE TABLE {} ({})", QuoteIdentifier(totals), Join(definitions, ", ")),
      fmt::format("CREATE UNIQUE INDEX {} ON {} ({})", QuoteIdentifier(totals + "#ключ"), QuoteIdentifier(totals),
                  Join(key_columns, ", ")),
  };
  // A balance asked for by a later dimension alone (an item over all warehouses).
  for (size_t i = 1; i < dims.size(); ++i)
    statements.push_back(fmt::format("CREATE INDEX {} ON {} ({})", QuoteIdentifier(totals + "#" + dims[i]->Name),
                                     QuoteIdentifier(totals), QuoteIdentifier(dims[i]->Name)));
  statements.push_back(fmt::format("INSERT INTO {} ({}) SELECT {}, {} FROM {} GROUP BY {}", QuoteIdentifier(totals),
                                   Join(all_columns, ", "), Join(keys, ", "), Join(sums, ", "), QuoteIdentifier(table),
                                   Join(keys, ", ")));
  for (const auto& [name, create] : wanted.triggers) statements.push_back(create);
  for (const auto& sql : statements)
    if (auto done = ExecuteTotalsStatement(conn, sql); !done) return done;
  return Ok();
}

// Whether the balance of `resource` filtered by the columns `filtered` can be read from the
// running totals of register `reg`: the register keeps totals, `resource` is one of its
// resources and every filtered column one of its dimensions. A dimension the totals are not
// kept by is no column of their table: the query on it fails to prepare, and the balance is
// then summed from the movements.
bool TotalsAnswer(const ObjectMetadata& reg, const std::string& resource, const std::vector<const std::string*>& filtered) {
  if (!KeepsTotals(reg)) return false;
  // Names are nearly always written as declared: the exact comparison saves folding the case.
  auto is = [&](const std::string& name, bool FieldMetadata::*flag) {
    return std::ranges::any_of(reg.Fields, [&](const FieldMetadata& f) { return f.*flag && f.Name == name; }) ||
           std::ranges::any_of(reg.Fields, [&](const FieldMetadata& f) { return f.*flag && EqualFold(f.Name, name); });
  };
  return is(resource, &FieldMetadata::IsResource) &&
         std::ranges::all_of(filtered, [&](const std::string* name) { return is(*name, &FieldMetadata::IsDimension); });
}

// The SELECT of a balance of `resource` from register table `table` (or its running totals)
// under the filter `where` («WHERE "Склад" = ?» or empty).
std::string BalanceSql(bool from_totals, const std::string& resource, const std::string& table, const std::string& where) {
  std::string sql;
  sql.reserve(48 + resource.size() + table.size() + where.size());
  sql += from_totals ? "SELECT SUM(" : "SELECT SUM(_type * ";
  AppendQuotedIdentifier(sql, resource);
  sql += ") FROM ";
  AppendQuotedIdentifier(sql, from_totals ? RunningTotalsTable(table) : table);
  sql += ' ';
  sql += where;
  return sql;
}

// Runs a balance SELECT with `params` bound to ?1..?n: 0 when no row matches.
Result<double> ReadBalance(Connection& conn, const std::string& sql, const std::vector<const Value*>& params) {
  auto stmt = conn.Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  for (size_t i = 0; i < params.size(); ++i) {
    // A dimension value is compared in the form the movements store it in (a date typed as
    // «25.12.2025 14:30» is stored as «2025-12-25 14:30:00»).
    const Value& value = *params[i];
    std::optional<std::string> stored = value.IsText() ? StorageDateTime(value.AsText()) : std::nullopt;
    if (auto bound = stored ? stmt->Bind(static_cast<int>(i + 1), Value(std::move(*stored)))
                            : stmt->Bind(static_cast<int>(i + 1), value);
        !bound)
      return std::unexpected(bound.error());
  }
  auto step = stmt->Step();
  if (!step) return std::unexpected(step.error());
  if (!*step || sqlite3_column_type(stmt->get(), 0) == SQLITE_NULL) return 0.0;
  return sqlite3_column_double(stmt->get(), 0);
}

// The balance of `resource` over the movements whose columns equal the values of `dimensions`,
// an empty value matching null and "" alike (with `skip_empty` an empty value filters
// nothing): from the running totals when the register keeps them, else SUM(_type * resource)
// over its movements; 0 when none. Names and values are used where they are, not copied.
Result<double> SumBalance(const std::string& reg, const std::string& resource,
                          const std::map<std::string, Value>& dimensions, bool skip_empty) {
  std::vector<const std::string*> filtered;
  std::vector<const Value*> params;
  filtered.reserve(dimensions.size());
  params.reserve(dimensions.size());
  std::string where;
  where.reserve(24 * dimensions.size());
  for (const auto& [name, value] : dimensions) {
    if (skip_empty && Empty(value)) continue;
    filtered.push_back(&name);
    where += where.empty() ? "WHERE " : " AND ";
    if (Empty(value)) {
      where += fmt::format("({0} IS NULL OR {0} = '')", QuoteIdentifier(name));
      continue;
    }
    AppendQuotedIdentifier(where, name);
    where += " = ?";
    params.push_back(&value);
  }
  ReadScope scope;
  if (auto opened = scope.Open(); !opened) return std::unexpected(opened.error());
  auto meta = GlobalRegistry().Find(reg);
  const std::string table = meta ? ObjectTableName(reg, meta->Type) : reg;
  if (meta && TotalsAnswer(*meta, resource, filtered))
    if (auto balance = ReadBalance(scope.conn(), BalanceSql(true, resource, table, where), params)) return balance;
  return ReadBalance(scope.conn(), BalanceSql(false, resource, table, where), params);
}

}  // namespace

std::string RunningTotalsTable(const std::string& register_table) { return register_table + "#итоги"; }

Result<bool> syncRunningTotals(Connection& conn, const ObjectMetadata& reg, const std::string& table,
                               const std::vector<ObjectMetadata>& objects) {
  if (!KeepsTotals(reg)) {
    if (auto dropped = DropTotals(conn, table); !dropped) return std::unexpected(dropped.error());
    return false;
  }
  const TotalsSchema wanted = WantedTotals(conn, reg, table, objects);
  if (TotalsInPlace(conn, table, wanted)) return false;
  if (auto dropped = DropTotals(conn, table); !dropped) return std::unexpected(dropped.error());
  if (auto built = BuildTotals(conn, table, wanted); !built) return std::unexpected(built.error());
  return true;
}

double GetJournalBalance(const std::string& reg, const std::string& resource,
                         const std::map<std::string, Value>& dimensions) {
  return SumBalance(reg, resource, dimensions, true).value_or(0);
}

double GetMovementBalance(const std::string& reg, const std::string& resource,
                          const std::map<std::string, Value>& dimensions) {
  return MovementBalance(reg, resource, dimensions).value_or(0);
}

Result<double> MovementBalance(const std::string& reg, const std::string& resource,
                               const std::map<std::string, Value>& dimensions) {
  return SumBalance(reg, resource, dimensions, false);
}

BalanceQuery::BalanceQuery(std::string reg, std::string resource, std::vector<std::string> dimensions)
    : reg_(std::move(reg)), resource_(std::move(resource)), dimensions_(std::move(dimensions)) {
  std::ranges::sort(dimensions_);
  std::string where;
  std::vector<const std::string*> filtered;
  for (const auto& name : dimensions_) {
    where += where.empty() ? "WHERE " : " AND ";
    AppendQuotedIdentifier(where, name);
    where += " = ?";
    filtered.push_back(&name);
  }
  auto meta = GlobalRegistry().Find(reg_);
  const std::string table = meta ? ObjectTableName(reg_, meta->Type) : reg_;
  if (meta && TotalsAnswer(*meta, resource_, filtered)) totals_sql_ = BalanceSql(true, resource_, table, where);
  movements_sql_ = BalanceSql(false, resource_, table, where);
}

Result<double> BalanceQuery::Read(const std::map<std::string, Value>& dimensions) const {
  std::vector<const Value*> params;
  params.reserve(dimensions_.size());
  for (const auto& name : dimensions_) {
    auto found = dimensions.find(name);
    if (found == dimensions.end() || Empty(found->second) || dimensions.size() != dimensions_.size())
      return SumBalance(reg_, resource_, dimensions, false);
    params.push_back(&found->second);
  }
  ReadScope scope;
  if (auto opened = scope.Open(); !opened) return std::unexpected(opened.error());
  if (!totals_sql_.empty())
    if (auto balance = ReadBalance(scope.conn(), totals_sql_, params)) return balance;
  return ReadBalance(scope.conn(), movements_sql_, params);
}

Result<std::vector<DimensionSum>> SumDocumentMovements(const std::string& reg, const std::string& resource,
                                                       const std::vector<std::string>& dimensions,
                                                       const std::string& document, const std::optional<Value>& id) {
  // Null and "" are one empty value: grouped together, read back as "".
  std::vector<std::string> columns;
  for (size_t i = 0; i < dimensions.size(); ++i)
    columns.push_back(fmt::format("COALESCE({}, '') AS d{}", QuoteIdentifier(dimensions[i]), i));
  std::vector<Value> params{Value(document)};
  std::string where = "WHERE parent_type = ?";
  if (id) {
    where += " AND parent_id = ?";
    params.push_back(*id);
  }
  std::string group;
  for (size_t i = 0; i < dimensions.size(); ++i) group += (i == 0 ? " GROUP BY " : ", ") + fmt::format("d{}", i);
  columns.push_back(fmt::format("SUM(_type * {}) AS s", QuoteIdentifier(resource)));
  ReadScope scope;
  if (auto opened = scope.Open(); !opened) return std::unexpected(opened.error());
  const std::string table = ResolveTableName(reg);
  auto stmt = PrepareOnMovements(scope.conn(), table,
                                 fmt::format("SELECT {} FROM {} {}{}", Join(columns, ", "), QuoteIdentifier(table), where, group));
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<DimensionSum> sums;
  if (!*stmt) return sums;
  if (auto bound = (*stmt)->Bind(params); !bound) return std::unexpected(bound.error());
  while (true) {
    auto step = (*stmt)->Step();
    if (!step) return std::unexpected(step.error());
    if (!*step) break;
    DimensionSum sum;
    for (size_t i = 0; i < dimensions.size(); ++i) sum.values.push_back((*stmt)->Column(static_cast<int>(i)));
    const Value total = (*stmt)->Column(static_cast<int>(dimensions.size()));
    sum.sum = total.IsInt() ? double(total.AsInt()) : total.IsReal() ? total.AsReal() : 0;
    sums.push_back(std::move(sum));
  }
  return sums;
}

}  // namespace vorn::storage
