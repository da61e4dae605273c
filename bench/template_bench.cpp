// Rendering a list-page-sized table through the page template engine.
#include <benchmark/benchmark.h>

#include "templating/template.h"

namespace vorn {
namespace {

// The template covers range with index and row variables, $ to reach the page root inside loops,
// the else branch for an empty list, the add and truncate functions, and index on a record by
// column name; the row values hold quotes, ampersands and angle brackets, so whatever the engine
// does with such characters is timed too.
constexpr const char* kListTemplate = R"tmpl(<table class="table table-hover">
<thead><tr>{{range .Columns}}<th>{{.}}</th>{{end}}<th></th></tr></thead>
<tbody>
{{- range $i, $row := .Rows}}
<tr data-id="{{$row.id}}" onclick="openRecord('{{$.ObjectName}}', '{{$row.id}}')">
  <td>{{add $i 1}}</td>
  {{- range $.Columns}}<td>{{index $row .}}</td>{{end}}
  <td>{{if $row._posted}}<span class="badge-status badge-status-emerald">Проведён</span>{{else}}—{{end}}</td>
  <td><a href="/form/{{$.ObjectName}}/{{$row.id}}" title="{{truncate $row.Комментарий 20}}">Открыть</a></td>
</tr>
{{- else}}
<tr><td colspan="9">Нет записей</td></tr>
{{- end}}
</tbody></table>)tmpl";

// Each row is keyed by the names the template reads; ids start at 1000 and _posted alternates, so
// even rows take the badge branch and odd rows the dash.
Value MakePage(int rows) {
  std::vector<Record> list;
  for (int i = 0; i < rows; ++i) {
    list.push_back(Record{
        {"id", Value(int64_t{1000 + i})},
        {"Номер", Value("ПТ-" + std::to_string(i))},
        {"Дата", Value("2025-03-05 14:30:00")},
        {"Контрагент", Value("ООО \"Ромашка\" & партнёры")},
        {"Склад", Value("Основной склад")},
        {"Сумма", Value(12345.67 + i)},
        {"Комментарий", Value("Поставка по договору <№ 15> от 01.03.2025, оплата в течение 10 дней")},
        {"_posted", Value(i % 2 == 0)},
    });
  }
  // These five names are what the inner range hands to index, so each row renders five data cells
  // besides the number, status and link cells.
  ValueList columns{Value("Номер"), Value("Дата"), Value("Контрагент"), Value("Склад"), Value("Сумма")};
  return Value(Record{{"ObjectName", Value("ПоступлениеТоваров")},
                      {"Columns", Value(columns)},
                      {"Rows", Value::RecordList(std::move(list))}});
}

void BM_ListTable(benchmark::State& state) {
  // Parsing is done once, outside the timed loop, so only Render is measured; a parse failure
  // skips the case with its message.
  auto set = ParseTemplates({{"list", kListTemplate}}, PageFunctions());
  if (!set) {
    state.SkipWithError(set.error().message.c_str());
    return;
  }
  const int rows = static_cast<int>(state.range(0));
  Value page = MakePage(rows);
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = Render(*set, page);
    // bytes ends as the size of the last iteration's output.
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["rows"] = rows;
  state.counters["bytes"] = static_cast<double>(bytes);
  // With kIsRate the counter divides rows times iterations by elapsed seconds, and kInvert turns
  // that into time per row: 500 rows over 1000 iterations in 0.5 s is 1e6 rows per second, so one
  // microsecond per row.
  state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(rows) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Two sizes, 50 and 500 rows, show how render time grows with the row count.
BENCHMARK(BM_ListTable)->Arg(50)->Arg(500);

void BM_ParseListTemplate(benchmark::State& state) {
  for (auto _ : state) {
    auto set = ParseTemplates({{"list", kListTemplate}}, PageFunctions());
    benchmark::DoNotOptimize(set);
  }
}
// Measures the parse alone, the cost BM_ListTable leaves out.
BENCHMARK(BM_ParseListTemplate);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
