// The CSV export of an object's records.
#include <optional>

#include <fmt/format.h>

#include "core/json.h"
#include "core/log.h"
#include "core/numbers.h"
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
  bool table_part = false;
};

std::vector<ExportColumn> exportColumns(const ObjectMetadata& object) {
  std::vector<ExportColumn> columns = {{"id"}};
  for (const auto& field : object.Fields)
    if (field.Type != kLocalTableType) columns.push_back({field.Name});
  for (const auto& part : object.TableParts) columns.push_back({part.Name, true});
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

// A text that a spreadsheet program would run as a formula (beginning with "=", "+", "-",
// "@", a tab or a carriage return) is written after an apostrophe, which the program shows
// as text; numbers, negative ones included, are written as they are.
std::string cellText(const Value& value) {
  if (value.IsNull()) return "";
  std::string text = ToText(value);
  if (!value.IsText() || text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos ||
      ParseReal(text))
    return text;
  return "'" + text;
}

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
        cells.push_back(ToJson(full->at(column.name)));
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
