// The list page: one page of an object's records, searched, paged, shown as a tree for
// hierarchical collections and restricted by the user's row-level condition.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/numbers.h"
#include "core/log.h"
#include "core/record_id.h"
#include "core/unicode.h"
#include "metadata/registry.h"
#include "storage/pages.h"
#include "storage/storage.h"
#include "web/record_access.h"
#include "web/pages/page_handlers.h"
#include "web/pages/per_object.h"
#include "web/pages/report_page.h"
#include "web/pages/row_decoration.h"
#include "web/representation.h"
#include "web/shell.h"

namespace vorn::web {
namespace {

constexpr int64_t kPageSize = 20;
const std::vector<std::string> kAmountFragments = {"сумма", "цен", "итог", "долг"};

struct ListPage {
  std::vector<Record> rows;
  int64_t total = 0;
};

// The order the list is asked for ("sort" a field, "dir" "desc" or "asc"), else the one a
// list opens in.
storage::ListOrder ListOrderOf(const ObjectMetadata& object, const httplib::Request& http) {
  std::string column = http.get_param_value("sort");
  if (column == "id" || object.FindField(column))
    return {column, http.get_param_value("dir") == "desc"};
  return storage::OpeningOrder(object);
}

// The rows that the user's row-level condition lets through, in `order`; the search
// matches the id only.
ListPage RestrictedList(const ObjectMetadata& object, const std::string& filter, const std::string& search,
                        int64_t page, const storage::ListOrder& order) {
  ListPage result;
  std::string table = storage::QuoteIdentifier(storage::ResolveTableName(object.Name));
  std::string condition = "(" + filter + ")";
  std::vector<Value> params;
  if (!search.empty()) {
    condition += " AND CAST(id AS TEXT) LIKE ?";
    params.emplace_back("%" + search + "%");
  }
  result.total = storage::CountWhere(object.Name, condition, params).value_or(0);
  std::string sql = "SELECT * FROM " + table + " WHERE " + condition + " ORDER BY " + storage::OrderClause(object.Name, order) + " LIMIT " +
                    std::to_string(kPageSize) + " OFFSET " + std::to_string(SaturatingProduct(page - 1, kPageSize));
  LogPlain("RLS DEBUG", "Выполняем SQL списка: " + sql);
  if (auto rows = storage::Query(sql, params)) result.rows = std::move(*rows);
  LogPlain("RLS", fmt::format("Применено ограничение для {}: {} (Найдено строк: {})", object.Name, filter,
                              result.rows.size()));
  Representations represent;
  for (auto& row : result.rows)
    for (const auto& field : object.Fields)
      if (field.Type == data_type::kRef && row.contains(field.Name) && !row[field.Name].IsNull())
        row[field.Name] = Value(represent.Of(field.RefTo, row[field.Name]));
  return result;
}

// The pieces a field name heading may be broken between on a narrow column: the words of a
// joined name (СуммаДокумента: Сумма, Документа) and the parts around "_" (debit_, acc).
std::vector<std::string> HeadingWords(const std::string& label) {
  std::vector<std::string> words(1);
  char32_t previous = 0;
  for (char32_t cp : DecodeUtf8(label)) {
    const bool upper = ToLower(cp) != cp;
    const bool after_lower = previous != 0 && ToUpper(previous) != previous;
    if ((upper && after_lower) || previous == U'_') words.emplace_back();
    AppendUtf8(words.back(), cp);
    previous = cp;
  }
  return words;
}

// The table's columns: the field elements of the descriptor in order, those inside groups,
// tabs and column blocks of a declared layout included (a list must not lose fields that a
// layout happens to group).
// Each column carries the direction a click on its heading sorts in and the mark of the
// current order.
void CollectColumns(const std::vector<UIElement>& elements, const ObjectMetadata& object,
                    const storage::ListOrder& order, ValueList& columns) {
  static const std::set<std::string> kShown = {"INPUT", "DATE", "SELECT", "TEXTAREA", "CHECKBOX", "UI_FILE"};
  for (const auto& element : elements) {
    if (kShown.contains(element.Type)) {
      const bool sorted = element.Label == order.column;
      const FieldMetadata* field = object.FindField(element.Label);
      columns.emplace_back(Record{{"Label", element.Label},
                                  {"Words", TextList(HeadingWords(element.Label))},
                                  {"Type", element.Type},
                                  {"Numeric", Value(field && field->Type == data_type::kNumber)},
                                  {"SortDir", Value(sorted && !order.descending ? "desc" : "asc")},
                                  {"SortMark", Value(!sorted ? "" : order.descending ? "▼" : "▲")}});
    } else if (element.Type == "GROUP" || element.Type == "TAB" || element.Type == "COLUMNS") {
      CollectColumns(element.Elements, object, order, columns);
    }
  }
}

// Whether the object's records form a tree (a reference field to the object itself).
bool IsHierarchy(const ObjectMetadata& object) {
  return std::ranges::any_of(object.Fields, [&](const FieldMetadata& field) {
    return field.Type == data_type::kRef && field.RefTo == object.Name;
  });
}

// A chart of accounts keeps its accounts in the configuration, not in rows of its table: its
// list shows each account's code with its title and what its subconto refers to.
void showChartOfAccounts(const WebRequest& request, httplib::Response& response, const ObjectMetadata& chart) {
  ValueList accounts;
  accounts.of_records = true;
  for (const FieldMetadata& account : chart.Fields)
    accounts.emplace_back(Record{{"Code", Value(account.Name)},
                                 {"Title", Value(account.Default ? ToText(*account.Default) : "")},
                                 {"Subconto", Value(account.IsSubconto ? account.RefTo : "")}});
  const std::string heading = MenuLabel(chart.Name);
  Record data{{"ChartOfAccounts", Value(true)},
              {"Heading", Value(heading)},
              {"ObjectName", Value(chart.Name)},
              {"Accounts", Value(std::move(accounts))}};
  renderWithLayout(request, response, heading, "list.html", Value(std::move(data)));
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
  RecordAccess access(login, name);
  if (!access.Holds("ЧТЕНИЕ") || !access.Condition()) {
    renderForbidden(request, response, name);
    return;
  }
  if (object->Type == object_type::kReport) {
    handleReport(request, response);
    return;
  }
  if (object->Type == object_type::kChartOfAccounts) return showChartOfAccounts(request, response, *object);

  std::string search = request.http.get_param_value("q");
  int64_t page = PageNumber(request.http.get_param_value("p"));
  const storage::ListOrder order = ListOrderOf(*object, request.http);
  // A hierarchy is shown a level at a time: the top level, or with "parent" the records of
  // that group; a group's rows are read when it is opened.
  const int64_t parent = ReadRecordID(request.http.get_param_value("parent")).value_or(0);
  const bool tree = search.empty() && IsHierarchy(*object);
  ListPage list;
  if (access.Restricted()) {
    list = RestrictedList(*object, *access.Condition(), search, page, order);
  } else if (auto listed = tree ? storage::ListTreeLevel(name, parent, page, kPageSize, order)
                                : storage::ListAdvanced(name, search, page, kPageSize, "", order)) {
    list.rows = std::move(listed->records);
    list.total = listed->total;
  } else {
    LogPlain("UI", "Ошибка чтения списка " + name + ": " + listed.error().message);
  }
  DecorateRows(list.rows, *object, kAmountFragments);

  // The columns are the fields of the object's form layout; a list needs nothing else of a
  // form (no record values, table components or status).
  static PerObject<FormLayout> layouts;
  ValueList columns;
  columns.of_records = true;
  CollectColumns(layouts.Get(object, BuildFormLayout)->Elements, *object, order, columns);
  Record data{{"ObjectName", Value(object->Name)}};
  data["Columns"] = Value(std::move(columns));
  data["SortColumn"] = Value(order.column);
  data["SortDir"] = Value(order.descending ? "desc" : "asc");
  data["IdSortDir"] = Value(order.column == "id" && !order.descending ? "desc" : "asc");
  data["IdSortMark"] = Value(order.column != "id" ? "" : order.descending ? "▼" : "▲");
  data["Rows"] = Value::RecordList(std::move(list.rows));
  const std::string heading = MenuLabel(name);
  data["Heading"] = Value(parent > 0 && tree ? heading + " / " + getRepresentation(name, Value(parent)) : heading);
  data["Parent"] = Value(parent > 0 && tree ? std::to_string(parent) : "");
  data["SearchQuery"] = Value(search);
  data["CurrentPage"] = Value(page);
  data["TotalPages"] = Value(std::max<int64_t>(1, (list.total + kPageSize - 1) / kPageSize));
  data["CanCreate"] = Value(access.Holds("ДОБАВЛЕНИЕ"));
  data["CanDelete"] = Value(access.Holds("УДАЛЕНИЕ"));
  data["HasPrintTemplate"] = Value(HasPrintTemplate(*object));
  data["AllDocuments"] = TextList(CreatableTargets(login, *object));
  renderWithLayout(request, response, heading, "list.html", Value(std::move(data)));
}

}  // namespace vorn::web
