/*
 * Builds one page of a configured report. It looks the report up in the registry and checks the
 * user's read right. It then reads the report's declared parameters from the configuration text
 * and substitutes the query values into the report's SQL. References are substituted as display
 * names, and dates go through ParamDateText. The query is then run with LIMIT/OFFSET, together
 * with a total count. The rows are decorated and rendered inside the page shell along with the
 * filter state. Each step is logged.
 */
#include "web/pages/report_page.h"

#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "core/numbers.h"
#include "core/log.h"
#include "metadata/registry.h"
#include "storage/pages.h"
#include "storage/storage.h"
#include "ui/report_builder.h"
#include "web/record_access.h"
#include "web/config_file.h"
#include "web/pages/page_handlers.h"
#include "web/pages/report_params.h"
#include "web/pages/row_decoration.h"
#include "web/representation.h"
#include "web/shell.h"

namespace vorn::web {
namespace {

// Page size used when "limit" is absent, not an integer, or below 1.
constexpr int64_t kDefaultLimit = 50;
// Lower-case name fragments handed to DecorateRows to pick out amount-like columns.
const std::vector<std::string> kAmountFragments = {"сумма", "цен", "итог", "долг", "выруч", "прибыл"};

void Log(const std::string& message) { LogPlain("Report", message); }

// The report's name from "/report/<name>" or "/list/<name>".
std::string ReportName(const std::string& path) {
  std::string rest = path;
  for (const char* prefix : {"/report/", "/list/"})
    if (rest.starts_with(prefix)) rest = rest.substr(std::string(prefix).size());
  // An empty prefix makes PathRest only trim the surrounding slashes.
  return PathRest(rest, "");
}

// The query's values as "map[name:[value ...] ...]", names in ascending order.
std::string QueryValuesText(const httplib::Params& params) {
  std::string text = "map[";
  std::string last;
  bool first = true;
  // For example, a=1, a=2, b=3 gives "map[a:[1 2] b:[3]]", with repeated names grouped into one
  // bracket.
  for (const auto& [name, value] : params) {  // a multimap: names come sorted
    if (first || name != last) {
      if (!first) text += "] ";
      text += name + ":[";
      last = name;
    } else {
      text += " ";
    }
    text += value;
    first = false;
  }
  // When there are no parameters nothing was opened, so "map[" is closed with one bracket to give
  // "map[]".
  return text + (first ? "]" : "]]");
}

// The "limit" of the address: the default when absent, unreadable or below 1.
int64_t PageSize(const std::string& text) {
  auto size = ParseInteger(text);
  return size && *size >= 1 ? *size : kDefaultLimit;
}

}  // namespace

void handleReport(const WebRequest& request, httplib::Response& response) {
  const std::string name = ReportName(request.http.path);
  PrintLine("");
  PrintLine("=== ФОРМИРОВАНИЕ ОТЧЕТА: " + name + " ===");
  auto report = GlobalRegistry().Find(name);
  if (!report || report->Type != object_type::kReport) {
    Log("Ошибка: Отчет '" + name + "' не найден в реестре");
    NotFound(response);
    return;
  }
  const std::string& login = request.user_login;
  if (!RecordAccess(login, name).Holds("ЧТЕНИЕ")) {
    Log("Ошибка: Нет прав на чтение у пользователя '" + login + "'");
    renderForbidden(request, response, name);
    return;
  }
  Log("Входящие параметры URL: " + QueryValuesText(request.http.params));
  Log("Исходный SQL из DSL: " + report->SqlQuery);

  std::vector<FieldMetadata> params;
  // The parameters are worked out once per configuration version. If the file cannot be read, the
  // report has no declared parameters and nothing is substituted.
  if (auto config = ReadConfigText()) {
    static ConfigDerived<std::vector<FieldMetadata>> declared;
    params = declared.Get(*config, name, [&](std::string_view text) { return ReportParams(text, name); });
  }

  std::map<std::string, std::string> query_params;
  // emplace keeps the first value of a repeated query name and ignores the later ones.
  for (const auto& [key, value] : request.http.params) query_params.emplace(key, value);  // the first value
  // This starts as a copy, so parameters that are not references display their raw query text.
  std::map<std::string, std::string> query_names = query_params;
  for (const auto& param : params) {
    auto value = query_params.find(param.Name);
    if (param.Type == data_type::kRef && !param.RefTo.empty() && value != query_params.end() && !value->second.empty())
      query_names[param.Name] = getRepresentation(param.RefTo, Value(value->second));
  }

  std::map<std::string, std::string> values;
  for (const auto& param : params) {
    auto received = query_params.find(param.Name);
    std::string v = received == query_params.end() ? "" : received->second;
    v = ParamDateText(param, v);
    // A reference parameter enters the SQL as the referenced record's display name, not its id.
    // The raw value is kept only when no name is found.
    if (param.Type == data_type::kRef && !v.empty() && !query_names[param.Name].empty()) v = query_names[param.Name];
    Log(fmt::format("Назначен параметр {} = '{}' (Тип: {})", param.Name, DoubleQuotes(v), param.Type));
    values[param.Name] = v;
  }
  const std::string sql = SubstituteParams(report->SqlQuery, values);
  Log("Подготовленный SQL: " + sql);

  const int64_t page = PageNumber(request.http.get_param_value("p"));
  const int64_t size = PageSize(request.http.get_param_value("limit"));
  // With page 3 and size 50, the offset is 2 × 50 = 100. The saturating product keeps a huge page
  // number from overflowing int64.
  const int64_t offset = SaturatingProduct(page - 1, size);
  const std::string paged = sql + " LIMIT " + std::to_string(size) + " OFFSET " + std::to_string(offset);
  Log(fmt::format("Итоговый SQL с пагинацией (Limit: {}, Offset: {}): {}", size, offset, paged));
  auto started = std::chrono::steady_clock::now();
  // The page and the count from one run of the query where it can be read so, else the
  // count and the page as two statements.
  int64_t total = 0;
  Result<std::vector<Record>> rows;
  if (auto page = storage::QueryPageWithTotal(sql, size, offset)) {
    total = page->total;
    rows = std::move(page->records);
  } else {
    // The fallback count wraps the report SQL as a subquery. A failed count yields 0 through
    // CountFrom, and only the page query's failure stops the report.
    total = CountFrom(storage::QueryRaw("SELECT COUNT(*) as cnt FROM (" + sql + ")"));
    rows = storage::QueryRaw(paged);
  }
  int64_t elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  if (!rows) {
    Log("КРИТИЧЕСКАЯ ОШИБКА БД при выполнении отчета: " + rows.error().message);
    WriteText(response, 500, "Ошибка выполнения отчета: " + rows.error().message);
    return;
  }
  Log(fmt::format("Успешно получено строк: {} (Всего по условию: {}, Время: {} мс)", rows->size(), total, elapsed));
  PrintLine(std::string(60, '='));

  DecorateRows(*rows, *report, kAmountFragments);
  ReportPageData data = NewReportBuilder(*report, std::move(*rows), elapsed);
  data.CurrentPage = page;
  data.Limit = size;
  data.TotalRows = total;
  // This is ceiling division with a floor of 1: total 101 at size 50 gives 2 + 1 = 3 pages, and
  // total 0 still gives 1 page.
  data.TotalPages = std::max<int64_t>(1, total / size + (total % size != 0));
  data.Params = params;
  // The filter elements are built from the first query values and the display names, so the form
  // re-shows what was submitted.
  data.FilterElements = ReportFilterElements(params, query_params, query_names);
  data.QueryParams = std::move(query_params);
  data.QueryNames = std::move(query_names);
  renderWithLayout(request, response, "Отчёт: " + name, "report.html", ReportPageValue(data));
}

}  // namespace vorn::web
