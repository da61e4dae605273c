// The CSV import of an object's records: append (rows with an id update that record) or
// replace (the object is emptied first and the rows get new ids from 1).
#include <algorithm>
#include <numeric>
#include <optional>

#include <fmt/format.h>

#include "core/json.h"
#include "core/log.h"
#include "core/log_value.h"
#include "core/numbers.h"
#include "core/unicode.h"
#include "engine/document_unit.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "core/record_id.h"
#include "web/access.h"
#include "web/record_access.h"
#include "web/csv.h"
#include "web/pages/csv_pages.h"
#include "web/pages/page_handlers.h"
#include "web/pages/record_save.h"
#include "web/pages/upload.h"

namespace vorn::web {
namespace {

constexpr std::string_view kPrefix = "/import/";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
const std::string kNothingImported =
    "Ни одна строка файла не импортирована; прежние записи оставлены без изменений";

void answer(httplib::Response& response, const Record& record) {
  response.set_content(ToJson(record), "application/json");
}

void refuse(httplib::Response& response, const std::string& error) {
  answer(response, Record{{"success", Value(false)}, {"error", Value(error)}});
}

void logCSV(const std::string& message) { LogPlain("CSV", message); }

// What the importing user may do to records: a row that carries the id of an existing
// record changes it, which needs the right to change and a row the user's condition shows;
// every saved row must stay within that condition.
struct ImportRights {
  bool may_change = true;
  RecordAccess access;
};

// What became of the file's rows: how many were saved, and why the others were not (the
// first kReportedFailures reasons go back to the user, every one to the log).
struct ImportReport {
  int64_t saved = 0;
  int64_t failed = 0;
  std::vector<std::string> reasons;

  void Skip(int64_t line, const std::string& reason) {
    ++failed;
    if (reasons.size() < kReportedFailures) reasons.push_back(fmt::format("Строка {}: {}", line, plainText(reason)));
  }

  // The answer of a finished import: the count, and the refused rows when there are any.
  Record Answer() const {
    Record answer{{"success", Value(true)}, {"count", Value(saved)}};
    if (failed == 0) return answer;
    answer["failed"] = Value(failed);
    answer["errors"] = TextList(reasons);
    return answer;
  }

 private:
  static constexpr size_t kReportedFailures = 20;
  // Messages made for the form's dialog break their lines with <br>.
  static std::string plainText(std::string text) {
    for (size_t at = text.find("<br>"); at != std::string::npos; at = text.find("<br>", at)) {
      const bool after_colon = at > 0 && text[at - 1] == ':';
      text.replace(at, 4, after_colon ? " " : "; ");
    }
    return text;
  }
};

bool isInteger(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  return ParseInteger(text).has_value();
}

// Saves the row the way the form page saves a record (references by name or id, required
// fields, the save rules, a posted document re-posted with its new content and its stock
// checked, all in one unit), or tells why it may not be saved by this user.
Status saveChecked(const ObjectMetadata& object, Record data, const ImportRights& rights) {
  auto id = ReadRecordID(Get(data, "id"));
  if (!id) return std::unexpected(id.error());
  if (*id > 0) data["id"] = Value(*id);
  else data.erase("id");
  RecordSave how;
  how.id = *id;
  how.header_references = false;
  how.allowed = [&]() -> Status {
    if (*id == 0 || rights.may_change) return Ok();
    auto found = storage::Query("SELECT id FROM " + storage::QuoteIdentifier(storage::ResolveTableName(object.Name)) +
                                    " WHERE id = ?",
                                {Value(*id)});
    if (!found || !found->empty()) return Fail("Доступ запрещен: нет прав на изменение");
    return Ok();
  };
  if (auto saved = SaveAsUser(object, data, how, rights.access); !saved) return std::unexpected(saved.error());
  return Ok();
}

// The row's data is handed on to the save: a row is saved at most once.
void saveRow(const ObjectMetadata& object, csvImportRow& row, const ImportRights& rights, ImportReport& report) {
  auto saved = row.Refused.empty() ? saveChecked(object, std::move(row.Data), rights) : Fail(row.Refused);
  if (saved) {
    ++report.saved;
    return;
  }
  logCSV(fmt::format("Ошибка импорта строки {} в {}: {}", row.LineNumber, object.Name, LogValue(saved.error().message)));
  report.Skip(row.LineNumber, saved.error().message);
}

// The first reference field of the object that points to the object itself.
const FieldMetadata* findSelfReferenceField(const ObjectMetadata& object) {
  for (const auto& field : object.Fields)
    if (field.Type == data_type::kRef && field.RefTo == object.Name) return &field;
  return nullptr;
}

std::set<std::string> loadKnownReferenceNames(const std::string& object) {
  std::set<std::string> names;
  auto records = storage::ListFlat(object);
  if (!records) {
    logCSV(fmt::format("Ошибка чтения имён записей {}: {}", object, records.error().message));
    return names;
  }
  for (const auto& record : *records) {
    for (const char* key : {"Наименование", "Номер"}) {
      auto value = record.find(key);
      if (value == record.end()) continue;
      if (std::string name = TrimSpace(ToText(value->second)); !name.empty()) names.insert(std::move(name));
    }
  }
  return names;
}

void importCSVRowsDirect(const ObjectMetadata& object, std::vector<csvImportRow>& rows, const ImportRights& rights,
                         ImportReport& report) {
  for (auto& row : rows) saveRow(object, row, rights, report);
}

// Saves the rows; in a hierarchical collection in passes, each saving the rows whose parent
// exists by then.
void importCSVRows(const ObjectMetadata& object, std::vector<csvImportRow>& rows, const ImportRights& rights,
                   ImportReport& report) {
  const FieldMetadata* parent = findSelfReferenceField(object);
  if (!parent) return importCSVRowsDirect(object, rows, rights, report);
  std::vector<csvImportRow*> pending;
  for (auto& row : rows) pending.push_back(&row);
  while (!pending.empty()) {
    const std::set<std::string> known = loadKnownReferenceNames(object.Name);
    std::vector<csvImportRow*> waiting;
    const int64_t saved_before = report.saved;
    for (csvImportRow* row : pending) {
      if (!isCSVRowReadyForImport(*row, parent->Name, known)) waiting.push_back(row);
      else saveRow(object, *row, rights, report);
    }
    pending = std::move(waiting);
    if (report.saved > saved_before) continue;
    for (const csvImportRow* row : pending) {
      const std::string named = ToText(Get(row->Data, parent->Name));
      logCSV(fmt::format("Пропущена строка {} в {}: не найден родитель '{}'", row->LineNumber, object.Name,
                         LogValue(named)));
      report.Skip(row->LineNumber, fmt::format("не найден родитель «{}»", named));
    }
    break;
  }
}

// The headers that name nothing of the object when none of them names a field or a table
// part (a file of another list, or one whose header line was lost); nothing otherwise.
std::optional<std::string> foreignHeaders(const ObjectMetadata& object, const std::vector<std::string>& headers) {
  for (const std::string& header : headers)
    if (object.FindField(header) || object.FindTablePart(header)) return std::nullopt;
  std::string named;
  for (const std::string& header : headers) {
    if (header == "id") continue;
    named += (named.empty() ? "«" : ", «") + header + "»";
  }
  return fmt::format("Заголовки файла не совпадают ни с одним полем «{}»{}", object.Name,
                     named.empty() ? "" : ": " + named);
}

// A table-part cell as the part's rows: a JSON array of objects.
bool isTablePartCell(const Result<Value>& parsed) {
  if (!parsed || !parsed->IsList()) return false;
  for (const Value& element : parsed->AsList())
    if (!element.IsRecord()) return false;
  return true;
}

// The data records as import rows; their cells are taken over. A table-part cell holding a
// JSON array of objects becomes the part's rows, an empty one leaves the part as it is, any
// other refuses the row; every other cell stays text. Replacing drops the ids so that the
// records are numbered afresh.
std::vector<csvImportRow> importRows(const ObjectMetadata& object, std::vector<CSVRecord>& records, bool replace) {
  const std::vector<std::string> headers = normalizeCSVHeaders(records.front());
  enum class Column { kSkipped, kText, kTablePart };
  std::vector<Column> columns;
  for (const std::string& header : headers)
    columns.push_back(replace && header == "id"         ? Column::kSkipped
                      : object.FindTablePart(header) ? Column::kTablePart
                                                     : Column::kText);
  // The cells go into a row's record in the order of its keys, each after the one before, so
  // that none is searched for; of a repeated header the last cell counts.
  std::vector<size_t> by_header(headers.size());
  std::iota(by_header.begin(), by_header.end(), 0);
  std::ranges::stable_sort(by_header, std::less<>(), [&](size_t i) -> const std::string& { return headers[i]; });
  std::vector<csvImportRow> rows;
  rows.reserve(records.size() - 1);
  for (size_t line = 1; line < records.size(); ++line) {
    csvImportRow row{static_cast<int64_t>(line), {}, {}};
    CSVRecord& cells = records[line];
    size_t refused_at = headers.size();  // the first refused cell in the file's order tells why
    for (size_t i : by_header) {
      const std::string& header = headers[i];
      if (i >= cells.size() || columns[i] == Column::kSkipped) continue;
      if (columns[i] == Column::kTablePart) {
        if (TrimSpace(cells[i]).empty()) continue;
        if (auto parts = ParseJson(cells[i]); isTablePartCell(parts)) {
          row.Data.insert_or_assign(row.Data.end(), header, std::move(*parts));
        } else if (i < refused_at) {
          refused_at = i;
          row.Refused = fmt::format("табличная часть «{}»: ожидается список строк в формате JSON", header);
        }
        continue;
      }
      row.Data.insert_or_assign(row.Data.end(), header, Value(TextFromSpreadsheet(std::move(cells[i]))));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Empties the object and saves the rows as one transaction, kept only when some row was
// saved: a file whose rows all fail leaves the old records in place.
void replaceAll(httplib::Response& response, const ObjectMetadata& object, std::vector<csvImportRow>& rows,
                const ImportRights& rights) {
  std::optional<Error> clear_error;
  ImportReport report;
  bool ran = false;
  auto done = storage::WithTransaction([&]() -> Status {
    ran = true;
    if (auto cleared = ClearDocuments(object); !cleared) {
      clear_error = cleared.error();
      return cleared;
    }
    importCSVRows(object, rows, rights, report);
    if (report.saved == 0) return Fail(kNothingImported);
    return Ok();
  });
  if (!ran || clear_error) {
    const Error& error = clear_error ? *clear_error : done.error();
    logCSV(fmt::format("Ошибка очистки таблицы {} перед импортом: {}", object.Name, error.message));
    return refuse(response, "Ошибка очистки данных");
  }
  if (report.saved == 0) {
    logCSV(fmt::format("Замена данных {} отменена: ни одна строка не импортирована", object.Name));
    std::string reasons;
    for (const std::string& reason : report.reasons) reasons += "\n" + reason;
    return refuse(response, kNothingImported + reasons);
  }
  if (!done) {
    logCSV(fmt::format("Ошибка записи импорта в {}: {}", object.Name, LogValue(done.error().message)));
    return refuse(response, "Ошибка записи данных: " + done.error().message);
  }
  answer(response, report.Answer());
}

}  // namespace

std::vector<std::string> normalizeCSVHeaders(std::vector<std::string> headers) {
  for (auto& header : headers) {
    header = TrimSpace(header);
    if (header.starts_with(kByteOrderMark)) header.erase(0, kByteOrderMark.size());
  }
  return headers;
}

bool isCSVRowReadyForImport(const csvImportRow& row, const std::string& parentField,
                            const std::set<std::string>& knownNames) {
  auto cell = row.Data.find(parentField);
  if (cell == row.Data.end() || cell->second.IsNull()) return true;
  std::string parent = TrimSpace(ToText(cell->second));
  return parent.empty() || parent == "0" || isInteger(parent) || knownNames.contains(parent);
}

void handleImport(const WebRequest& request, httplib::Response& response) {
  if (request.http.method != "POST") return WriteText(response, 405, "Method not allowed");
  const std::string& path = request.http.path;
  std::string name = path.substr(std::min(path.size(), kPrefix.size()));
  auto object = GlobalRegistry().Find(name);
  if (!object) return WriteText(response, 404, "Объект не найден");

  const std::string& login = request.user_login;
  bool replace = request.http.get_param_value("mode") == "replace";
  if (!HasAccess(login, name, "ДОБАВЛЕНИЕ")) return refuse(response, "Доступ запрещен: нет прав на создание");
  if (replace && !HasAccess(login, name, "УДАЛЕНИЕ"))
    return refuse(response, "Доступ запрещен: нет прав на удаление!");
  ImportRights rights{HasAccess(login, name, "ИЗМЕНЕНИЕ"), RecordAccess(login, name)};
  // Emptying the object would remove records that the user's condition hides from them.
  if (replace && rights.access.Restricted())
    return refuse(response, "Доступ запрещен: замена списка недоступна при ограничении доступа к записям");

  const httplib::MultipartFormData* file = UploadedFile(request.http, "file");
  if (!file) return WriteText(response, 400, "Invalid file");
  auto records = ReadCSV(file->content);
  if (!records) {
    logCSV(fmt::format("Ошибка чтения CSV {}: {}", name, LogValue(records.error().message)));
    return refuse(response, "Ошибка CSV: " + records.error().message);
  }
  if (records->size() < 2) return refuse(response, "Файл пуст или нет заголовков");

  if (auto foreign = foreignHeaders(*object, normalizeCSVHeaders(records->front()))) return refuse(response, *foreign);
  std::vector<csvImportRow> rows = importRows(*object, *records, replace);
  records->clear();
  if (replace) return replaceAll(response, *object, rows, rights);
  // One transaction for the whole file: a row that fails rolls back only itself.
  ImportReport report;
  auto done = storage::WithTransaction([&]() -> Status {
    importCSVRows(*object, rows, rights, report);
    return Ok();
  });
  if (!done) {
    logCSV(fmt::format("Ошибка записи импорта в {}: {}", object->Name, LogValue(done.error().message)));
    return refuse(response, "Ошибка записи данных: " + done.error().message);
  }
  answer(response, report.Answer());
}

}  // namespace vorn::web
