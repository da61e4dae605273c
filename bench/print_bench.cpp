// A print form of the built-in configuration: finding the template in the configuration
// text, translating it, compiling it and rendering it over an invoice, as every print
// request does.
#include <benchmark/benchmark.h>

#include "core/embedded.h"
#include "templating/template.h"
#include "web/print/print_functions.h"
#include "web/print/print_template.h"

namespace vorn {
namespace {

// Returns the embedded main.vorn text, or an empty string when FindEmbedded finds nothing, since
// value_or falls back to an empty view.
std::string Configuration() {
  return std::string(FindEmbedded(default_config::Files(), "main.vorn").value_or(std::string_view{}));
}

// The invoice has `rows` goods rows, and each row has the same quantity, price and sum; the
// document total is 37501.5 × rows, so 10 rows give 375015.
Value Invoice(int rows) {
  std::vector<Record> goods;
  for (int i = 0; i < rows; ++i)
    goods.push_back({{"Товар", Value("Стол офисный " + std::to_string(i))},
                     {"Количество", Value(int64_t{3})},
                     {"Цена", Value(12500.5)},
                     {"Сумма", Value(37501.5)}});
  return Value(Record{{"Номер", Value("СЧ-2025-0001")},
                      {"Дата", Value("2025-03-10 10:00:00")},
                      {"Организация", Value("ООО \"Ромашка\"")},
                      {"Контрагент", Value("ИП Иванов")},
                      {"Товары", Value::RecordList(std::move(goods))},
                      {"СуммаДокумента", Value(37501.5 * rows)},
                      {"Константы", Value(Record{{"Логотип_URL", Value("/uploads/logo.png")}})}});
}

void BM_FindAndTranslate(benchmark::State& state) {
  const std::string config = Configuration();
  for (auto _ : state) {
    // Each iteration times two steps: finding the named template in the whole configuration text
    // and translating it.
    std::string translated = web::transpileDSLTemplate(web::extractTemplateFromDSL(config, "ШаблонСчетНаОплату"));
    benchmark::DoNotOptimize(translated);
  }
}
BENCHMARK(BM_FindAndTranslate);

void BM_CompileAndRender(benchmark::State& state) {
  // Translation happens once, outside the timed loop, so BM_CompileAndRender measures only
  // compiling and rendering.
  const std::string translated =
      web::transpileDSLTemplate(web::extractTemplateFromDSL(Configuration(), "ШаблонСчетНаОплату"));
  const Value invoice = Invoice(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The template set is parsed again on every iteration, so compile cost is counted for each
    // render, as it is for each print request.
    auto set = ParseTemplates({{"print", translated}}, web::PrintFunctions());
    auto page = Render(*set, invoice);
    benchmark::DoNotOptimize(page);
  }
  // Reports the invoice's row count (10 or 200) next to the timings.
  state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CompileAndRender)->Arg(10)->Arg(200);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
