// The CSV import of an object's records: append (rows with an id update that record) or
// replace (the object is emptied first and the rows get new ids from 1).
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
#include "web/pages/upload.h"

namespace vorn::web {
namespace {

constexpr std::string_view kPrefix = "/import/";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kNothingImported =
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
  bool may_post = true;  // a row into a posted document re-posts it
};

bool isInteger(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  return ParseInteger(text).has_value();
}

// Saves the row the way the form page does (a row into a posted document re-posts it with
// its new content in the same unit), or tells why it may not be saved by this user; the
// row condition is asked inside the unit before and after the write.
Status saveChecked(const ObjectMetadata& object, Record data, const ImportRights& rights) {
  auto id = ReadRecordID(Get(data, "id"));
  if (!id) return std::unexpected(id.error());
  if (*id > 0) data["id"] = Value(*id);
  else data.erase("id");
  DocumentSave how;
  how.may_post = rights.may_post;
  how.prepare = [&](Record&) -> Status {
    if (*id == 0) return Ok();
    if (!rights.may_change) {
      auto found = storage::Query("SELECT id FROM " + storage::QuoteIdentifier(storage::ResolveTableName(object.Name)) +
                                      " WHERE id = ?",
                                  {Value(*id)});
      if (!found || !found->empty()) return Fail("Доступ запрещен: нет прав на изменение");
    }
    return rights.access.Visible(*id);
  };
  how.check_written = [&](int64_t saved) { return rights.access.Visible(saved); };
  if (auto saved = SaveDocument(object, data, how); !saved) return std::unexpected(saved.error());
  return Ok();
}

bool saveRow(const ObjectMetadata& object, const csvImportRow& row, const ImportRights& rights) {
  auto saved = saveChecked(object, row.Data, rights);
  if (saved) return true;
  logCSV(fmt::format("Ошибка импорта строки {} в {}: {}", row.LineNumber, object.Name, LogValue(saved.error().message)));
  return false;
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

int64_t importCSVRowsDirect(const ObjectMetadata& object, const std::vector<csvImportRow>& rows,
                            const ImportRights& rights) {
  int64_t saved = 0;
  for (const auto& row : rows)
    if (saveRow(object, row, rights)) ++saved;
  return saved;
}

// Saves the rows; in a hierarchical collection in passes, each saving the rows whose parent
// exists by then. Returns the number of rows saved.
int64_t importCSVRows(const ObjectMetadata& object, const std::vector<csvImportRow>& rows,
                      const ImportRights& rights) {
  const FieldMetadata* parent = findSelfReferenceField(object);
  if (!parent) return importCSVRowsDirect(object, rows, rights);
  std::vector<const csvImportRow*> pending;
  for (const auto& row : rows) pending.push_back(&row);
  int64_t saved = 0;
  while (!pending.empty()) {
    const std::set<std::string> known = loadKnownReferenceNames(object.Name);
    std::vector<const csvImportRow*> waiting;
    int64_t saved_now = 0;
    for (const csvImportRow* row : pending) {
      if (!isCSVRowReadyForImport(*row, parent->Name, known))
        waiting.push_back(row);
      else if (saveRow(object, *row, rights))
        ++saved_now;
    }
    saved += saved_now;
    pending = std::move(waiting);
    if (saved_now > 0) continue;
    for (const csvImportRow* row : pending)
      logCSV(fmt::format("Пропущена строка {} в {}: не найден родитель '{}'", row->LineNumber, object.Name,
                         LogValue(ToText(Get(row->Data, parent->Name)))));
    break;
  }
  return saved;
}

// The data records as import rows. A table-part cell holding a JSON array becomes the
// part's rows; every other cell stays text. Replacing drops the ids so that the records
// are numbered afresh.
std::vector<csvImportRow> importRows(const ObjectMetadata& object, const std::vector<CSVRecord>& records,
                                     bool replace) {
  const std::vector<std::string> headers = normalizeCSVHeaders(records.front());
  std::vector<csvImportRow> rows;
  rows.reserve(records.size() - 1);
  for (size_t line = 1; line < records.size(); ++line) {
    csvImportRow row{static_cast<int64_t>(line), {}};
    const CSVRecord& cells = records[line];
    for (size_t i = 0; i < headers.size() && i < cells.size(); ++i) {
      const std::string& header = headers[i];
      if (replace && header == "id") continue;
      if (object.FindTablePart(header) && cells[i].starts_with('[')) {
        if (auto parts = ParseJson(cells[i]); parts && parts->IsList()) {
          row.Data[header] = std::move(*parts);
          continue;
        }
      }
      row.Data[header] = Value(cells[i]);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Empties the object and saves the rows as one transaction, kept only when some row was
// saved: a file whose rows all fail leaves the old records in place.
void replaceAll(httplib::Response& response, const ObjectMetadata& object, const std::vector<csvImportRow>& rows,
                const ImportRights& rights) {
  std::optional<Error> clear_error;
  int64_t saved = 0;
  bool ran = false;
  auto done = storage::WithTransaction([&]() -> Status {
    ran = true;
    if (auto cleared = ClearDocuments(object); !cleared) {
      clear_error = cleared.error();
      return cleared;
    }
    saved = importCSVRows(object, rows, rights);
    if (saved == 0) return Fail(kNothingImported);
    return Ok();
  });
  if (!ran || clear_error) {
    const Error& error = clear_error ? *clear_error : done.error();
    logCSV(fmt::format("Ошибка очистки таблицы {} перед импортом: {}", object.Name, error.message));
    return refuse(response, "Ошибка очистки данных");
  }
  if (saved == 0) {
    logCSV(fmt::format("Замена данных {} отменена: ни одна строка не импортирована", object.Name));
    return refuse(response, kNothingImported);
  }
  if (!done) {
    logCSV(fmt::format("Ошибка записи импорта в {}: {}", object.Name, LogValue(done.error().message)));
    return refuse(response, "Ошибка записи данных: " + done.error().message);
  }
  answer(response, Record{{"success", Value(true)}, {"count", Value(saved)}});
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
  ImportRights rights{HasAccess(login, name, "ИЗМЕНЕНИЕ"), RecordAccess(login, name), HasAccess(login, name, "ПРОВЕДЕНИЕ")};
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

  std::vector<csvImportRow> rows = importRows(*object, *records, replace);
  records->clear();
  if (replace) return replaceAll(response, *object, rows, rights);
  int64_t saved = importCSVRows(*object, rows, rights);
  answer(response, Record{{"success", Value(true)}, {"count", Value(saved)}});
}

}  // namespace vorn::web
