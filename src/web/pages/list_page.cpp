// The list page: one page of an object's records, searched, paged, shown as a tree for
// hierarchical collections and restricted by the user's row-level condition.
#include <charconv>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "core/log.h"
#include "core/unicode.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "ui/descriptor_value.h"
#include "ui/html_escape.h"
#include "web/access.h"
#include "web/pages/page_handlers.h"
#include "web/representation.h"
#include "web/shell.h"

namespace vorn::web {
namespace {

constexpr int64_t kPageSize = 20;
// Per record: the keys whose value has been turned into markup by the decoration.
constexpr const char* kMarkupKeys = "_markup";

int64_t PageNumber(const std::string& text) {
  int64_t page = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
  if (error != std::errc() || end != text.data() + text.size() || page < 1) return 1;
  return page;
}

// A text read as a real number, the whole of it.
std::optional<double> ParseReal(const std::string& text) {
  double number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

struct ListPage {
  std::vector<Record> rows;
  int64_t total = 0;
};

// The rows that the user's row-level condition lets through, newest first; the search
// matches the id only.
ListPage RestrictedList(const ObjectMetadata& object, const std::string& filter, const std::string& search,
                        int64_t page) {
  ListPage result;
  std::string table = storage::QuoteIdentifier(storage::ResolveTableName(object.Name));
  std::string condition = "(" + filter + ")";
  std::vector<Value> params;
  if (!search.empty()) {
    condition += " AND CAST(id AS TEXT) LIKE ?";
    params.emplace_back("%" + search + "%");
  }
  if (auto counted = storage::Query("SELECT COUNT(*) AS cnt FROM " + table + " WHERE " + condition, params);
      counted && !counted->empty()) {
    if (auto number = ParseReal(ToText(Get(counted->front(), "cnt")))) result.total = static_cast<int64_t>(*number);
  }
  std::string sql = "SELECT * FROM " + table + " WHERE " + condition + " ORDER BY id DESC LIMIT " +
                    std::to_string(kPageSize) + " OFFSET " + std::to_string((page - 1) * kPageSize);
  LogPlain("RLS DEBUG", "Выполняем SQL списка: " + sql);
  if (auto rows = storage::Query(sql, params)) result.rows = std::move(*rows);
  LogPlain("RLS", fmt::format("Применено ограничение для {}: {} (Найдено строк: {})", object.Name, filter,
                              result.rows.size()));
  for (auto& row : result.rows)
    for (const auto& field : object.Fields)
      if (field.Type == data_type::kRef && row.contains(field.Name) && !row[field.Name].IsNull())
        row[field.Name] = Value(getRepresentation(field.RefTo, row[field.Name]));
  return result;
}

std::string NumberMarkup(const Value& number, bool posted) {
  std::string text = EscapeHTML(ToText(number));
  if (posted)
    return "<span class=\"text-success fw-bold\" title=\"Документ проведен\"><i class=\"bi bi-check-circle-fill me-1\"></i>" +
           text + "</span>";
  return "<span class=\"text-secondary\" title=\"Черновик (не проведен)\"><i class=\"bi bi-pencil-square me-1\"></i>" +
         text + "</span>";
}

std::string FileMarkup(const Value& files) {
  std::string text = TrimSpace(ToText(files));
  if (text.empty() || text == "<nil>" || text == "[]")
    return "<i class=\"bi bi-image text-secondary opacity-25\" title=\"Нет фото\"></i>";
  return "<i class=\"bi bi-image text-success\" title=\"Файлы прикреплены\"></i>";
}

// A register row's link to the document that made it.
std::optional<std::string> DocumentLink(const Record& record, const Value& value) {
  if (!value.IsText() || value.AsText().empty() || value.AsText()[0] == '<') return std::nullopt;
  const Value& type = Get(record, "parent_type");
  const Value& id = Get(record, "parent_id");
  if (!type.IsText() || type.AsText().empty() || id.IsNull() || ToText(id).empty()) return std::nullopt;
  return "<a href=\"/form/" + EscapeHTML(type.AsText()) + "/" + EscapeHTML(ToText(id)) +
         "\" class=\"text-decoration-none\"><i class=\"bi bi-file-earmark-text me-1\"></i>" +
         EscapeHTML(value.AsText()) + "</a>";
}

// Shows amounts with two decimals, numbers of documents with their posting mark, file
// fields as icons and register rows' documents as links. Values that become markup are
// listed under "_markup"; every other value is escaped by the template as usual.
void Decorate(Record& record, const ObjectMetadata& object) {
  static const std::vector<std::string> kAmountFragments = {"сумма", "цен", "итог", "долг"};
  std::set<std::string> files;
  for (const auto& field : object.Fields)
    if (field.Type == data_type::kFile) files.insert(field.Name);
  Record markup;
  for (auto& [key, value] : record) {
    if (key == "Номер" && object.Type == object_type::kDocument && record.contains("_posted")) {
      std::string text = ToText(value);
      if (!text.empty() && text != "<nil>") {
        value = Value(NumberMarkup(value, IsPosted(Get(record, "_posted"))));
        markup[key] = Value(true);
      }
      continue;
    }
    if (files.contains(key)) {
      value = Value(FileMarkup(value));
      markup[key] = Value(true);
      continue;
    }
    if (key == "Документ") {
      if (auto link = DocumentLink(record, value)) {
        value = Value(*link);
        markup[key] = Value(true);
      }
    }
    if (!markup.contains(key) && KeyHasFragment(key, kAmountFragments)) {
      std::string text = ToText(value);
      if (!text.empty() && text != "<nil>") {
        std::replace(text.begin(), text.end(), ',', '.');
        if (auto number = ParseReal(text)) value = Value(fmt::format("{:.2f}", *number));
      }
    }
  }
  record[kMarkupKeys] = Value(std::move(markup));
}

// The table's columns: the field elements of the descriptor in order, those inside groups,
// tabs and column blocks of a declared layout included (a list must not lose fields that a
// layout happens to group).
void CollectColumns(const std::vector<UIElement>& elements, ValueList& columns) {
  static const std::set<std::string> kShown = {"INPUT", "DATE", "SELECT", "TEXTAREA", "CHECKBOX", "UI_FILE"};
  for (const auto& element : elements) {
    if (kShown.contains(element.Type))
      columns.emplace_back(Record{{"Label", element.Label}, {"Type", element.Type}});
    else if (element.Type == "GROUP" || element.Type == "TAB" || element.Type == "COLUMNS")
      CollectColumns(element.Elements, columns);
  }
}

}  // namespace

void handleList(const WebRequest& request, httplib::Response& response) {
  std::string name = PathRest(request.http.path, "/list/");
  auto object = GlobalRegistry().Find(name);
  if (!object) {
    WriteText(response, 404, "Объект '" + name + "' не найден.");
    return;
  }
  const std::string& login = request.user_login;
  if (!HasAccess(login, name, "ЧТЕНИЕ")) {
    renderForbidden(request, response, name);
    return;
  }
  if (object->Type == object_type::kReport) {
    WriteText(response, 501, "Страница отчётов пока недоступна в этой версии VORN: отчёт «" + name +
                                 "» открыть нельзя.");
    return;
  }

  std::string search = request.http.get_param_value("q");
  int64_t page = PageNumber(request.http.get_param_value("p"));
  ListPage list;
  if (std::string filter = getRLSFilter(login, name); !filter.empty()) {
    list = RestrictedList(*object, filter, search, page);
  } else if (auto listed = storage::ListAdvanced(name, search, page, kPageSize, "")) {
    list.rows = std::move(listed->records);
    list.total = listed->total;
  } else {
    LogPlain("UI", "Ошибка чтения списка " + name + ": " + listed.error().message);
  }
  for (auto& row : list.rows) Decorate(row, *object);

  UIBuilder builder = NewFormBuilder(*object, StorageServices());
  builder.BuildFromMetadata(*object);
  Record data = DescriptorRecord(builder.Descriptor);
  ValueList columns;
  columns.of_records = true;
  CollectColumns(builder.Descriptor.Elements, columns);
  data["Columns"] = Value(std::move(columns));
  data["Rows"] = Value::RecordList(std::move(list.rows));
  data["SearchQuery"] = Value(search);
  data["CurrentPage"] = Value(page);
  data["TotalPages"] = Value(std::max<int64_t>(1, (list.total + kPageSize - 1) / kPageSize));
  data["CanCreate"] = Value(HasAccess(login, name, "ДОБАВЛЕНИЕ"));
  data["CanDelete"] = Value(HasAccess(login, name, "УДАЛЕНИЕ"));
  data["HasPrintTemplate"] = Value(HasPrintTemplate(*object));
  data["AllDocuments"] = TextList(CreatableTargets(login, *object));
  renderWithLayout(request, response, name, "list.html", Value(std::move(data)));
}

}  // namespace vorn::web
