// Posting a sale of the built-in configuration as the form's «Провести» does: ten goods rows,
// each written off at the average cost of its stock balance (the configuration's procedure
// reads the balance with one query per row), revenue and cost entries, the stock check. The
// stock register holds `movements_per_item` receipts of each of the ten goods, so the stock
// never runs out; every posting adds ten more movements.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "default_config.h"
#include "fixture_of_size.h"
#include "engine/document_unit.h"
#include "metadata/registry.h"
#include "quiet_stdout.h"
#include "storage/storage.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

template <typename T>
void Require(const T& result) {
  if (!result) {
    std::cerr << result.error().message << "\n";
    std::abort();
  }
}

struct SampleCompany {
  test::TempDir dir;
  int64_t per_item = 0;
  int64_t posted = 0;

  explicit SampleCompany(int64_t movements_per_item) : per_item(movements_per_item) {
    bench::QuietStdout quiet;
    GlobalRegistry().Clear();
    std::filesystem::current_path(dir.path());
    Require(bench::OpenDefaultConfiguration());
    Require(storage::Exec("INSERT INTO Организации (Наименование) VALUES ('ООО Ромашка')", {}));
    Require(storage::Exec("INSERT INTO Склады (Наименование) VALUES ('Основной склад')", {}));
    Require(storage::Exec("INSERT INTO Контрагенты (Наименование) VALUES ('ИП Покупатель')", {}));
    Require(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
      INSERT INTO Товары (Наименование, ЦенаЗакупки, ЦенаПродажи) SELECT 'Товар ' || i, 100, 150 FROM n)", {}));
    Require(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
      INSERT INTO Журнал_ОстаткиТоваров (_type, parent_id, parent_type, Организация, Склад, Товар, Дата,
        Количество, Сумма)
      SELECT 1, i / 10, 'ПриходнаяНакладная', 'ООО Ромашка', 'Основной склад', 'Товар ' || (1 + i % 10),
        '2025-03-01 10:00:00', 1000, 100000 + i % 7 FROM n)",
                          {Value(10 * per_item - 1)}));
    Require(storage::Exec("ANALYZE", {}));
  }
  ~SampleCompany() { storage::Disconnect(); }

  // A new sale of one of each good, as the form hands it to saving.
  Record NextSale() {
    ++posted;
    ValueList rows;
    rows.of_records = true;
    for (int i = 1; i <= 10; ++i)
      rows.emplace_back(Record{{"Товар", Value(int64_t{i})},
                               {"Количество", Value(1.0)},
                               {"Цена", Value(150.0)},
                               {"Сумма", Value(150.0)}});
    return Record{{"Дата", Value("2025-03-25 14:30:00")},
                  {"Организация", Value(int64_t{1})},
                  {"Склад", Value(int64_t{1})},
                  {"Контрагент", Value(int64_t{1})},
                  {"Товары", Value(std::move(rows))},
                  {"Услуги", Value(ValueList{})}};
  }
};

void BM_PostSampleSale(benchmark::State& state) {
  SampleCompany& company = bench::FixtureOfSize<SampleCompany>(state.range(0));
  const auto sale = GlobalRegistry().Find("РасходнаяНакладная");
  bench::QuietStdout quiet;
  for (auto _ : state) {
    Record record = company.NextSale();
    auto done = SaveDocument(*sale, record, DocumentSave::With(Posting::kPost));
    if (!done) {
      state.SkipWithError(done.error().message.c_str());
      break;
    }
  }
  state.counters["movements_per_item"] = static_cast<double>(company.per_item);
  state.counters["documents_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostSampleSale)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
