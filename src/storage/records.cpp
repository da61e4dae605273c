// Record persistence: writing, reading and deleting single records with their table parts.
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/log.h"
#include "storage/database.h"
#include "storage/field_values.h"
#include "storage/object_info.h"
#include "storage/sql_text.h"
#include "storage/storage.h"

namespace vorn::storage {
namespace {

// Null, "" and "0" mean "no id" / "no reference".
bool Blank(const Value& value) {
  // Only text "0" counts here; a numeric 0 is not blank, and SaveRecord treats numeric zero ids on
  // its own.
  return value.IsNull() || (value.IsText() && (value.AsText().empty() || value.AsText() == "0"));
}

// from_chars refuses a leading '+', so it is stripped first; a '-' right after it is refused, so
// "+-5" gives nullopt.
std::optional<int64_t> ParseInt(std::string_view text) {
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return std::nullopt;
  }
  int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The empty check also covers a lone "+". The whole text must be consumed ("12a" fails), and an
  // out-of-range value makes ec non-zero, so it fails too.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

// «25.12.2025 14:30» -> «2025-12-25 14:30:00»; any other text stays as it is.
std::optional<std::string> StorageDateTime(const std::string& text) {
  using namespace std::chrono;
  // "dd.mm.yyyy hh:mm" is exactly 16 characters, and the dot test rejects ISO text of the same
  // length before any digit is read.
  if (text.size() != 16 || text.find('.') == std::string::npos) return std::nullopt;
  auto digits = [&](size_t pos, size_t count) {
    int n = 0;
    for (size_t i = pos; i < pos + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      n = n * 10 + (text[i] - '0');
    }
    return n;
  };
  // Separators sit at fixed positions, and the lambda returns -1 for any non-digit, so "2x.12.2025
  // 14:30" fails.
  if (text[2] != '.' || text[5] != '.' || text[10] != ' ' || text[13] != ':') return std::nullopt;
  int d = digits(0, 2), m = digits(3, 2), y = digits(6, 4), hh = digits(11, 2), mm = digits(14, 2);
  if (d < 0 || m < 0 || y < 0 || hh < 0 || mm < 0 || hh > 23 || mm > 59) return std::nullopt;
  // year_month_day::ok rejects days the calendar lacks: "31.04.2025 10:00" fails, and "29.02.2024
  // 09:05" becomes "2024-02-29 09:05:00".
  if (!year_month_day{year(y), month(m), day(d)}.ok()) return std::nullopt;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:00", y, m, d, hh, mm);
}

namespace {

// Binds `value`; a text is not copied, since `stmt` lets go of its values before the caller's
// record goes (a statement is reset when it is done with).
Status bindKept(Connection& conn, Statement& stmt, int index, const Value& value) {
  // SQLITE_STATIC makes SQLite read straight from `text`'s buffer. The Value must stay alive and
  // unchanged until the statement has run, which holds here because every caller runs it before
  // returning.
  if (!value.IsText()) return stmt.Bind(index, value);
  const std::string& text = value.AsText();
  if (sqlite3_bind_text(stmt.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) != SQLITE_OK)
    return Fail(conn.LastError());
  return Ok();
}

// Runs `sql` with the values of `record` bound in key order, then `last` when given.
Result<int64_t> executeWithValues(Connection& conn, const std::string& sql, const Record& record,
                                  const Value* last = nullptr) {
  // Placeholders are numbered from 1 in the record's iteration order. That is the order
  // AppendColumns wrote the names in, since both walk the same record; `last` takes the final
  // placeholder, such as the id of "WHERE id = ?".
  auto stmt = conn.Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int index = 0;
  for (const auto& [key, value] : record)
    if (auto bound = bindKept(conn, *stmt, ++index, value); !bound) return std::unexpected(bound.error());
  if (last)
    if (auto bound = stmt->Bind(++index, *last); !bound) return std::unexpected(bound.error());
  return stmt->Run();
}

// The opening of an INSERT or UPDATE of the columns (a record, or pairs of a name and a value)
// on `table` («UPDATE "t"»), with room enough for the rest of the text, so that it is built
// without growing.
template <class Columns>
std::string StatementOn(std::string_view verb, const std::string& table, const Columns& columns) {
  // This is an estimate of the final length. With table "t" and columns "a" and "b" it reserves
  // 48+1+13+13 = 75 bytes. A longer text still grows normally.
  size_t size = 48 + table.size();
  for (const auto& column : columns) size += column.first.size() + 12;
  std::string sql;
  sql.reserve(size);
  sql += verb;
  AppendQuotedIdentifier(sql, table);
  return sql;
}

// Appends the column names, separated by commas, each followed by `after`.
template <class Columns>
void AppendColumns(std::string& sql, const Columns& columns, std::string_view after) {
  // A separator goes before every column but the first, so "a" and "b" with " = ?" give "a" = ?,
  // "b" = ?.
  for (auto it = columns.begin(); it != columns.end(); ++it) {
    if (it != columns.begin()) sql += ", ";
    AppendQuotedIdentifier(sql, it->first);
    sql += after;
  }
}

// A row's cells to insert, in the order of their names, each the caller's own value.
using Cells = std::vector<std::pair<std::string_view, const Value*>>;

// `cells` must not be empty: the text opens with one "?" and adds ", ?" per further cell, so n
// cells give n placeholders. The pointers in `cells` must outlive the call. The new id is read
// from the connection right after Run.
Result<int64_t> insertCells(Connection& conn, const std::string& table, const Cells& cells) {
  std::string sql = StatementOn("INSERT INTO ", table, cells);
  sql += " (";
  AppendColumns(sql, cells, "");
  sql += ") VALUES (?";
  for (size_t i = 1; i < cells.size(); ++i) sql += ", ?";
  sql += ')';
  auto stmt = conn.Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int index = 0;
  for (const auto& [name, value] : cells)
    if (auto bound = bindKept(conn, *stmt, ++index, *value); !bound) return std::unexpected(bound.error());
  if (auto done = stmt->Run(); !done) return std::unexpected(done.error());
  return static_cast<int64_t>(sqlite3_last_insert_rowid(conn.handle()));
}

// Inserts a table part's row under record `parent`: its cells but its own "id" and
// "parent_id", without a copy of the row.
Result<int64_t> insertPartRow(Connection& conn, const std::string& table, const Record& row, const Value& parent) {
  // The row's own "id" and "parent_id" are dropped: the row gets a fresh id and always hangs under
  // `parent`. The parent cell is inserted where its name falls in byte order, so the cells stay
  // sorted. Cyrillic names sort after it, which puts parent_id first.
  constexpr std::string_view kParent = "parent_id";
  Cells cells;
  cells.reserve(row.size() + 1);
  bool placed = false;
  for (const auto& [name, value] : row) {
    if (name == "id" || name == kParent) continue;
    if (!placed && name > kParent) {
      cells.emplace_back(kParent, &parent);
      placed = true;
    }
    cells.emplace_back(name, &value);
  }
  // No name sorted after "parent_id", so it goes last.
  if (!placed) cells.emplace_back(kParent, &parent);
  return insertCells(conn, table, cells);
}

// `record` must not be empty, or SET would have no columns; SaveExisting only calls this with a
// non-empty record. The id is bound after all the SET values.
Result<int64_t> updateData(Connection& conn, const std::string& table, int64_t id, const Record& record) {
  std::string sql = StatementOn("UPDATE ", table, record);
  sql += " SET ";
  AppendColumns(sql, record, " = ?");
  sql += " WHERE id = ?";
  const Value row_id(id);
  return executeWithValues(conn, sql, record, &row_id);
}

// «<what><object> (id: <id>)», the line of every record written, put together without
// formatting.
std::string RecordLine(std::string_view what, const std::string& object, int64_t id) {
  // 28 bytes cover " (id: ", up to 20 characters of an int64 and the closing parenthesis.
  std::string line;
  line.reserve(what.size() + object.size() + 28);
  line += what;
  line += object;
  line += " (id: ";
  line += std::to_string(id);
  line += ')';
  return line;
}

Result<bool> RowExists(Connection& conn, const std::string& table, int64_t id) {
  auto rows = conn.Select(fmt::format("SELECT 1 FROM {} WHERE id = ?", QuoteIdentifier(table)), {Value(id)});
  if (!rows) return std::unexpected(rows.error());
  return !rows->empty();
}

// Writes the main row of an existing record; returns the error message to report.
Status SaveExisting(Connection& conn, const std::string& object, const std::string& table, int64_t id, Record& main) {
  // A count of 0 means no row holds `id`. The record is then inserted with that id stated
  // explicitly, so saving id 42 into a table without it creates row 42.
  int64_t changed = 0;
  if (main.empty()) {
    // Nothing to update: only make sure the row exists.
    auto exists = RowExists(conn, table, id);
    if (!exists) return std::unexpected(exists.error());
    changed = *exists ? 1 : 0;
  } else {
    auto updated = updateData(conn, table, id, main);
    if (!updated) {
      LogPlain("Storage", fmt::format("Ошибка обновления {} (id: {}): {}", object, id, updated.error().message));
      return std::unexpected(Wrap("ошибка обновления основной записи", updated.error()));
    }
    changed = *updated;
  }
  if (changed == 0) {
    LogPlain("Storage",
             fmt::format("Запись {} (id: {}) не найдена для UPDATE, будет выполнена попытка INSERT.", object, id));
    // `main` is the caller's working copy, so adding the id here changes SaveRecord's record too.
    main["id"] = Value(id);
    if (auto inserted = insertData(conn, table, main); !inserted)
      return std::unexpected(Wrap(fmt::format("ошибка вставки (UPSERT) для {}", object), inserted.error()));
  } else {
    LogPlain("Storage", RecordLine("Запись обновлена: ", object, id));
  }
  return Ok();
}

}  // namespace

// A column list cannot be empty, so an empty record takes every column's default. Otherwise the
// cells point into `record` rather than copying it.
Result<int64_t> insertData(Connection& conn, const std::string& table, const Record& record) {
  if (record.empty()) {
    auto done = conn.Execute(fmt::format("INSERT INTO {} DEFAULT VALUES", QuoteIdentifier(table)));
    if (!done) return std::unexpected(done.error());
    return static_cast<int64_t>(sqlite3_last_insert_rowid(conn.handle()));
  }
  Cells cells;
  cells.reserve(record.size());
  for (const auto& [name, value] : record) cells.emplace_back(name, &value);
  return insertCells(conn, table, cells);
}

// Reals are truncated toward zero (3.9 gives 3, -3.9 gives -3). NaN gives 0, and infinities or
// values beyond the int64 range clamp to its limits. Text must be a whole integer ("12.5" and
// "abc" give 0), and any other kind gives 0.
int64_t ConvertID(const Value& value) {
  if (value.IsInt()) return value.AsInt();
  if (value.IsReal()) {
    double d = std::trunc(value.AsReal());
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
  }
  if (value.IsText()) return ParseInt(value.AsText()).value_or(0);
  return 0;
}

namespace {

// Refuses a document number that another record of the object already holds. A new
// record (`renumber`) whose number came from the form's preview or was generated gets the
// next free number instead; a number that cannot be replaced is an error.
Status KeepNumberUnique(Connection& conn, const ObjectMetadata& meta, const std::string& table, Record& main,
                        int64_t id, bool renumber) {
  // The holder query looks for another row with the same number. A new record passes id 0, so
  // every row holding the number counts.
  auto number = main.find(meta.NumberingField);
  // A value that is no number at all fails in the insert, with the usual message.
  if (number == main.end() || number->second.IsNull() || number->second.IsRecord() || ToText(number->second).empty())
    return Ok();
  auto holder = [&]() -> Result<std::optional<int64_t>> {
    auto rows = conn.Select(fmt::format("SELECT id FROM {} WHERE {} = ? AND id <> ? LIMIT 1", QuoteIdentifier(table),
                                        QuoteIdentifier(meta.NumberingField)),
                            {number->second, Value(id)});
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return std::optional<int64_t>();
    return std::optional<int64_t>(ConvertID(Get(rows->front(), "id")));
  };
  auto taken = holder();
  if (!taken) return std::unexpected(taken.error());
  if (!*taken) return Ok();
  // Renumbering is tried once. If the generated number equals the current one, nothing can change
  // and the error follows. After renumbering, the holder is looked up again, and a taken new
  // number is reported as the error.
  if (renumber) {
    std::string next = GenerateNextNumber(meta);
    if (next != ToText(number->second)) {
      LogPlain("Storage", fmt::format("Номер {} в {} уже занят (id: {}), запись получает номер {}",
                                      ToText(number->second), meta.Name, **taken, next));
      number->second = Value(std::move(next));
      taken = holder();
      if (!taken) return std::unexpected(taken.error());
      if (!*taken) return Ok();
    }
  }
  return Fail(fmt::format("номер «{}» уже есть у другой записи {} (id: {}); номер документа должен быть единственным",
                          ToText(number->second), meta.Name, **taken));
}

// `meta`: the registered object, null for a plain table. `back`: the caller's record, given
// what the database now holds where the save changed it. `in_unit`: inside a transaction
// that the caller rolls back when the save fails (SaveInUnit).
Result<int64_t> SaveRecord(const std::string& object, const ObjectMetadata* meta, const Record& record, Record* back,
                           bool in_unit = false) {
  // In a unit, the begun statement sits inside the caller's transaction, which decides the
  // rollback. Otherwise the scope opens its own transaction, and every early return below leaves
  // it uncommitted.
  WriteScope tx;
  if (auto begun = in_unit ? tx.BeginStatement() : tx.Begin(); !begun) return std::unexpected(begun.error());
  Connection& conn = tx.conn();
  const std::string table = meta ? ObjectTableName(object, meta->Type) : object;

  // List values are table parts and move out of `main`, because their rows need the main row's id
  // first. Text date-times are rewritten into storage form on the way.
  Record main = WithStoredFieldValues(meta, record);
  std::vector<std::pair<std::string, Value>> parts;
  for (auto it = main.begin(); it != main.end();) {
    if (it->second.IsList()) {
      parts.emplace_back(it->first, std::move(it->second));
      it = main.erase(it);
      continue;
    }
    if (it->second.IsText())
      if (auto rewritten = StorageDateTime(it->second.AsText())) it->second = Value(std::move(*rewritten));
    ++it;
  }

  // A reference given as an integer id is stored as the referenced record's name. Blank values and
  // non-numeric text, already a name, stay as they are. When the lookup fails, GetSingleName
  // returns the id's own text.
  if (meta) {
    for (const auto& field : meta->Fields) {
      if (field.Type != data_type::kRef || field.RefTo.empty()) continue;
      auto it = main.find(field.Name);
      if (it == main.end() || Blank(it->second) || !ParseInt(ToText(it->second))) continue;
      it->second = Value(GetSingleName(field.RefTo, it->second));
    }
  }

  const bool numbered = meta && !meta->NumberingTemplate.empty() && !meta->NumberingField.empty();
  int64_t id = 0;
  auto given = main.find("id");
  // Numeric zero means "new" as well, as it does for the form page.
  if (given != main.end() && !Blank(given->second) && !(given->second.IsNumber() && ConvertID(given->second) == 0)) {
    id = ConvertID(given->second);
    if (id == 0) return Fail(fmt::format("неверный идентификатор записи: {}", ToText(given->second)));
    // The id is removed so it is not in the SET list. An existing record keeps its number: a
    // repeated one is refused, not replaced, because `renumber` is false.
    main.erase(given);
    if (numbered)
      if (auto unique = KeepNumberUnique(conn, *meta, table, main, id, false); !unique)
        return std::unexpected(unique.error());
    if (auto saved = SaveExisting(conn, object, table, id, main); !saved) return std::unexpected(saved.error());
  } else {
    // A missing, null or empty number is generated. A number that is already held is then replaced
    // by the next free one.
    if (numbered) {
      auto number = main.find(meta->NumberingField);
      if (number == main.end() || number->second.IsNull() || (number->second.IsText() && number->second.AsText().empty()))
        main[meta->NumberingField] = Value(GenerateNextNumber(*meta));
      if (auto unique = KeepNumberUnique(conn, *meta, table, main, 0, true); !unique)
        return std::unexpected(unique.error());
    }
    // A blank id such as "" or "0" must not be written as a column value.
    main.erase("id");
    auto inserted = insertData(conn, table, main);
    if (!inserted) {
      LogPlain("Storage", fmt::format("Ошибка создания {}: {}", object, inserted.error().message));
      return std::unexpected(Wrap("ошибка вставки основной записи", inserted.error()));
    }
    id = *inserted;
    LogPlain("Storage", RecordLine("Новая запись: ", object, id));
  }

  // This is read from `record` before any write-back, because SaveInPlace passes the same record
  // as `back`. Any "id" key, even a blank one, replaces the part rows: old rows under the id are
  // deleted, then each record element of the list is inserted, and other elements are skipped.
  const bool had_id = record.count("id") > 0;
  for (const auto& [name, list] : parts) {
    const std::string part_table = TablePartTableName(object, name);
    if (had_id) conn.Execute("DELETE FROM " + QuoteIdentifier(part_table) + " WHERE parent_id = ?", {Value(id)});
    const std::string rows_table = ResolveTableName(part_table);
    const Value parent(id);
    for (const Value& element : list.AsList()) {
      if (!element.IsRecord()) continue;
      if (auto inserted = insertPartRow(conn, rows_table, element.AsRecord(), parent); !inserted)
        return std::unexpected(Wrap(fmt::format("ошибка сохранения табличной части {}", name), inserted.error()));
    }
  }
  // The commit comes first, so `back` only ever reflects data the database holds.
  if (auto committed = tx.Commit(); !committed) return std::unexpected(committed.error());
  if (back) {
    (*back)["id"] = Value(id);
    // Both records are in key order: the caller's is walked alongside.
    auto given_value = back->begin();
    // A merge walk over two sorted maps: the caller's iterator only moves forward. Non-null,
    // non-text values and equal texts are left alone. A date "25.12.2025 14:30" comes back as
    // "2025-12-25 14:30:00", and an empty number comes back as the generated one.
    for (auto& [key, value] : main) {
      while (given_value != back->end() && given_value->first < key) ++given_value;
      const bool given = given_value != back->end() && given_value->first == key;
      if (given && !given_value->second.IsNull() && !given_value->second.IsText()) continue;
      if (given && value.IsText() && given_value->second.IsText() && value.AsText() == given_value->second.AsText())
        continue;
      // Generated numbers and rewritten date-times; references stay ids in the caller's record.
      const FieldMetadata* field = meta ? meta->FindField(key) : nullptr;
      if (field && field->Type == data_type::kRef) continue;
      // The hint keeps `given_value` on the element just placed, so the next key continues from
      // it.
      if (!given) given_value = back->emplace_hint(given_value, key, std::move(value));
      else given_value->second = std::move(value);
    }
  }
  return id;
}

}  // namespace

// An unregistered name yields null metadata: a plain table under the given name, with no reference
// resolution and no numbering.
Result<int64_t> Save(const std::string& object, const Record& record) {
  const ObjectInfo info = LookUp(object);
  return SaveRecord(object, info.meta.get(), record, nullptr);
}

Result<int64_t> SaveInPlace(const std::string& object, Record& record) {
  const ObjectInfo info = LookUp(object);
  return SaveRecord(object, info.meta.get(), record, &record);
}

// The given metadata is used directly instead of a registry lookup.
Result<int64_t> SaveInUnit(const ObjectMetadata& object, Record& record) {
  return SaveRecord(object.Name, &object, record, &record, true);
}

// A missing row becomes an error here; FindByID reports it as nullopt instead.
Result<Record> GetByID(const std::string& object, const Value& id) {
  auto found = FindByID(object, id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return Fail("запись не найдена");
  return std::move(**found);
}

Result<std::optional<Record>> FindByID(const std::string& object, const Value& id) {
  ReadScope scope;
  if (auto opened = scope.Open(true); !opened) return std::unexpected(opened.error());
  Connection& conn = scope.conn();
  const ObjectInfo info = LookUp(object);
  auto rows = conn.Select(fmt::format("SELECT * FROM {} WHERE id = ?", QuoteIdentifier(info.Table())), {id});
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::nullopt;
  Record record = std::move(rows->front());
  if (!info.meta) return record;

  // This is the reverse of SaveRecord: stored reference names become ids again. Each name takes
  // the lowest id holding it, and a name nobody holds becomes 0.
  for (const auto& field : info.meta->Fields) {
    if (field.Type != data_type::kRef || field.RefTo.empty()) continue;
    auto it = record.find(field.Name);
    if (it == record.end() || !it->second.IsText() || it->second.AsText().empty()) continue;
    it->second = Value(getIDByName(field.RefTo, it->second.AsText()).value_or(0));
  }
  const Value& own_id = Get(record, "id");
  // Part rows are read in id order, which is the order SaveRecord inserted them in, and each part
  // becomes a list under its name.
  for (const auto& part : info.meta->TableParts) {
    auto part_rows = conn.Select(
        fmt::format("SELECT * FROM {} WHERE parent_id = ? ORDER BY id",
                    QuoteIdentifier(TablePartTableName(object, part.Name))),
        {own_id});
    if (!part_rows) return std::unexpected(part_rows.error());
    record[part.Name] = Value::RecordList(std::move(*part_rows));
  }
  return record;
}

// The table name is used as given, with no lookup. Only one step is read.
Result<std::optional<Record>> ReadDocumentState(const std::string& table, const Value& id) {
  ReadScope scope;
  if (auto opened = scope.Open(); !opened) return std::unexpected(opened.error());
  std::string sql;
  sql.reserve(40 + table.size());
  sql += "SELECT id, _posted FROM ";
  AppendQuotedIdentifier(sql, table);
  sql += " WHERE id = ?";
  auto stmt = scope.conn().Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto bound = stmt->Bind(1, id); !bound) return std::unexpected(bound.error());
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::nullopt;
  Record state;
  // The end hint fits because "_posted" sorts before "id": '_' is a lower byte than 'i'.
  state.emplace_hint(state.end(), "_posted", stmt->Column(1));
  state.emplace_hint(state.end(), "id", stmt->Column(0));
  return state;
}

// Ids come in ascending order, so a repeated name resolves to its lowest id.
std::optional<int64_t> getIDByName(const std::string& object, const std::string& name) {
  auto ids = IDsByName(object, name, 1);
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

// An unregistered object, a store that cannot be opened, or a failed query all give an empty list.
std::vector<int64_t> IDsByName(const std::string& object, const std::string& name, int64_t limit) {
  std::vector<int64_t> ids;
  const ObjectInfo info = LookUp(object);
  if (!info.meta) return ids;
  ReadScope scope;
  if (!scope.Open()) return ids;
  auto rows = scope.conn().Select(fmt::format("SELECT id FROM {} WHERE {} = ? ORDER BY id LIMIT ?",
                                              QuoteIdentifier(info.Table()), QuoteIdentifier(info.NameColumn())),
                                  {Value(name), Value(limit)});
  if (rows)
    for (const Record& row : *rows) ids.push_back(ConvertID(Get(row, "id")));
  return ids;
}

std::string GetSingleName(const std::string& object, const Value& id) {
  // Every failure below returns the id's own text, so a caller always gets something to store: a
  // missing id 7 gives "7". A NULL name counts as such a failure.
  if (Blank(id)) return "";
  const ObjectInfo info = LookUp(object);
  if (!info.meta) return ToText(id);
  ReadScope scope;
  if (!scope.Open()) return ToText(id);
  // Asked for every reference a posting or a save resolves: the text is put together
  // without formatting.
  const std::string table = info.Table();
  const std::string_view column = info.NameColumn();
  std::string sql;
  sql.reserve(32 + column.size() + table.size());
  sql += "SELECT ";
  AppendQuotedIdentifier(sql, column);
  sql += " FROM ";
  AppendQuotedIdentifier(sql, table);
  sql += " WHERE id = ?";
  auto stmt = scope.conn().Prepare(sql);
  if (!stmt || !stmt->Bind(1, id)) return ToText(id);
  auto step = stmt->Step();
  if (!step || !*step || sqlite3_column_type(stmt->get(), 0) == SQLITE_NULL) return ToText(id);
  return ToText(stmt->Column(0));
}

Status DeleteByID(const std::string& object, const Value& id) {
  WriteScope tx;
  // Part rows go first, then the main row, and both are committed together.
  if (auto begun = tx.Begin(); !begun) return begun;
  const ObjectInfo info = LookUp(object);
  if (info.meta)
    for (const auto& part : info.meta->TableParts)
      tx.conn().Execute(
          fmt::format("DELETE FROM {} WHERE parent_id = ?", QuoteIdentifier(TablePartTableName(object, part.Name))), {id});
  if (auto deleted = tx.conn().Execute(fmt::format("DELETE FROM {} WHERE id = ?", QuoteIdentifier(info.Table())), {id});
      !deleted)
    return std::unexpected(deleted.error());
  return tx.Commit();
}

Status ClearTable(const std::string& object) {
  const ObjectInfo info = LookUp(object);
  // An unregistered object is refused, since its parts cannot be known.
  if (!info.meta) return Fail(fmt::format("объект {} не найден", object));
  WriteScope tx;
  if (auto begun = tx.Begin(); !begun) return begun;
  Connection& conn = tx.conn();
  std::vector<std::string> tables;
  for (const auto& part : info.meta->TableParts) {
    const std::string table = TablePartTableName(object, part.Name);
    if (auto cleared = conn.DeleteAllRows(table); !cleared)
      return std::unexpected(Wrap(fmt::format("ошибка очистки табличной части {}", table), cleared.error()));
    tables.push_back(table);
  }
  if (auto cleared = conn.DeleteAllRows(info.Table()); !cleared)
    return std::unexpected(Wrap(fmt::format("ошибка очистки таблицы {}", object), cleared.error()));
  tables.push_back(info.Table());
  // Removing a table's sqlite_sequence entry restarts its AUTOINCREMENT ids from 1, for the parts
  // and the main table alike.
  for (const auto& table : tables)
    if (auto reset = conn.Execute("DELETE FROM sqlite_sequence WHERE name = ?", {Value(table)}); !reset)
      return std::unexpected(reset.error());
  return tx.Commit();
}

}  // namespace vorn::storage
