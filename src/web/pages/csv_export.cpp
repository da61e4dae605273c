// The CSV export of an object's records.
#include <map>
#include <optional>

#include <fmt/format.h>

#include "core/json.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/record_id.h"
#include "core/unicode.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "web/record_access.h"
#include "web/csv.h"
#include "web/pages/csv_pages.h"
#include "web/shell.h"

namespace vorn::web {
namespace {

constexpr std::string_view kPrefix = "/export/";
constexpr int64_t kMaxExportRecords = 1000000;
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
// A field of this type is a block of the form, not a column of the table.
constexpr const char* kLocalTableType = "ЛОКАЛЬНАЯ_ТАБЛИЦА";

struct ExportColumn {
  std::string name;
  const TablePartMetadata* table_part = nullptr;
};

std::vector<ExportColumn> exportColumns(const ObjectMetadata& object) {
  std::vector<ExportColumn> columns = {{"id"}};
  for (const auto& field : object.Fields)
    if (field.Type != kLocalTableType) columns.push_back({field.Name});
  for (const auto& part : object.TableParts) columns.push_back({part.Name, &part});
  return columns;
}

// The records the user may read: all of them (a hierarchical collection as a tree), or
// under a row-level condition those that satisfy it, in id order.
Result<std::vector<Record>> readRecords(const std::string& object, const std::string& filter) {
  if (filter.empty()) {
    auto listed = storage::ListAdvanced(object, "", 1, kMaxExportRecords, "");
    if (!listed) return std::unexpected(listed.error());
    return std::move(listed->records);
  }
  return storage::Query("SELECT * FROM " + storage::QuoteIdentifier(storage::ResolveTableName(object)) +
                            " WHERE (" + filter + ") ORDER BY id ASC LIMIT ?",
                        {Value(kMaxExportRecords)});
}

// Texts are made safe for spreadsheet programs (SpreadsheetSafeText); numbers, negative
// ones included, are written as they are.
std::string cellText(const Value& value) {
  if (value.IsNull()) return "";
  if (!value.IsText()) return ToText(value);
  return SpreadsheetSafeText(value.AsText());
}

// Table-part reference cells hold record ids; the file names the records instead, as header
// references do, so that it can be read and edited by hand. A name is written only when the
// import would lead it back to the same record (the first record of that name, and no text
// that reads as the id of another record); otherwise the id stays.
class ReferenceNames {
 public:
  std::string For(const std::string& target, const Value& value) {
    const std::string text = ToText(value);
    auto id = ReadRecordID(value);
    if (!id || *id <= 0) return text;
    auto [known, fresh] = names_.try_emplace({target, *id});
    if (fresh) known->second = leadingBack(target, *id) ? storage::GetSingleName(target, Value(*id)) : text;
    return known->second;
  }

  // The part's rows with their reference cells named.
  Value Rows(const TablePartMetadata& part, const Value& rows) {
    if (!rows.IsList()) return rows;
    std::vector<Record> named;
    for (const Value& row : rows.AsList()) {
      if (!row.IsRecord()) return rows;
      Record cells = row.AsRecord();
      for (const FieldMetadata& column : part.Columns) {
        auto cell = cells.find(column.Name);
        if (column.Type == data_type::kRef && cell != cells.end() && !cell->second.IsNull())
          cell->second = Value(For(column.RefTo, cell->second));
      }
      named.push_back(std::move(cells));
    }
    return Value::RecordList(std::move(named));
  }

 private:
  static bool leadingBack(const std::string& target, int64_t id) {
    const std::string name = storage::GetSingleName(target, Value(id));
    if (TrimSpace(name).empty() || name != TrimSpace(name)) return false;
    if (auto as_id = ReadRecordID(Value(name)); as_id && *as_id > 0) return *as_id == id;
    std::vector<int64_t> named = storage::IDsByName(target, name, 1);
    return !named.empty() && named.front() == id;
  }

  std::map<std::pair<std::string, int64_t>, std::string> names_;
};

}  // namespace

std::vector<const Record*> flattenExportRows(const std::vector<Record>& records) {
  std::vector<const Record*> flat;
  std::vector<const Record*> pending;  // a stack: the next record to emit on top
  for (auto it = records.rbegin(); it != records.rend(); ++it) pending.push_back(&*it);
  while (!pending.empty()) {
    const Record* record = pending.back();
    pending.pop_back();
    flat.push_back(record);
    const Value& children = Get(*record, "_children");
    if (!children.IsList()) continue;
    for (auto it = children.AsList().rbegin(); it != children.AsList().rend(); ++it)
      if (it->IsRecord()) pending.push_back(&it->AsRecord());
  }
  return flat;
}

void handleExport(const WebRequest& request, httplib::Response& response) {
  const std::string& path = request.http.path;
  std::string name = path.substr(std::min(path.size(), kPrefix.size()));
  auto object = GlobalRegistry().Find(name);
  if (!object) return NotFound(response);
  const std::string& login = request.user_login;
  RecordAccess access(login, name);
  if (!access.Holds("ЧТЕНИЕ") || !access.Condition()) return renderForbidden(request, response, name);

  auto records = readRecords(name, *access.Condition());
  if (!records) {
    LogPlain("CSV", fmt::format("Ошибка чтения данных для экспорта {}: {}", name, records.error().message));
    WriteText(response, 500, records.error().message);
    return;
  }
  const std::vector<ExportColumn> columns = exportColumns(*object);
  ReferenceNames names;
  std::string body = kByteOrderMark;
  CSVRecord cells;
  for (const auto& column : columns) cells.push_back(column.name);
  WriteCSVRecord(body, cells);
  for (const Record* record : flattenExportRows(*records)) {
    // Table parts come only with the full record.
    std::optional<Record> full;
    if (!object->TableParts.empty()) {
      if (auto read = storage::GetByID(name, Get(*record, "id"))) full = std::move(*read);
    }
    cells.clear();
    for (const auto& column : columns) {
      if (!column.table_part) {
        cells.push_back(cellText(Get(*record, column.name)));
      } else if (full && full->contains(column.name)) {
        cells.push_back(ToJson(names.Rows(*column.table_part, full->at(column.name))));
      } else {
        cells.emplace_back();
      }
    }
    WriteCSVRecord(body, cells);
  }
  response.set_header("Content-Disposition", fmt::format("attachment; filename={}.csv", name));
  response.set_content(std::move(body), "text/csv; charset=utf-8");
}

}  // namespace vorn::web
