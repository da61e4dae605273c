// Logic engine speed: typical expressions evaluated per second, and documents posted per
// second (a sale of ten rows under balance control against a register of 1,000,000 rows).
#include <benchmark/benchmark.h>

#include <iostream>

#include "engine/context.h"
#include "engine/expression.h"
#include "engine/functions/functions.h"
#include "engine/operators/operators.h"
#include "engine/posting.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "quiet_stdout.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using bench::QuietStdout;

template <class T>
void Check(const T& result) {
  if (!result) {
    std::cerr << "bench setup: " << result.error().message << std::endl;
    std::exit(1);
  }
}

FieldMetadata MakeField(std::string name, std::string type, std::string ref_to = "") {
  FieldMetadata field;
  field.Name = std::move(name);
  field.Type = std::move(type);
  field.RefTo = std::move(ref_to);
  return field;
}

const char* const kFormulas[] = {
    "data.Цена * data.Количество",
    "data.Сумма - data.Скидка - 1",
    "data.Сумма > 100",
    "'Итого: ' + data.Сумма",
    "СУММА(data.Товары, 'Сумма')",
    "ПУСТО(data.Комментарий)",
};

void BM_Expression(benchmark::State& state) {
  static bool registered = [] {
    RegisterOperators(GlobalRegistry());
    functions::RegisterFunctions(GlobalRegistry());
    return true;
  }();
  (void)registered;
  Context context(std::nullopt, "bench", "admin", GlobalRegistry());
  ValueList rows;
  rows.of_records = true;
  for (int i = 0; i < 10; ++i) rows.emplace_back(Record{{"Сумма", Value(10.0 * i)}});
  context.SetVar("data", Value(Record{{"Цена", Value(100.5)},
                                      {"Количество", Value(3.0)},
                                      {"Сумма", Value(301.5)},
                                      {"Скидка", Value(10.0)},
                                      {"Комментарий", Value("")},
                                      {"Товары", Value(std::move(rows))}}));
  const char* formula = kFormulas[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(evaluateMathExpression(context, formula));
  state.SetLabel(formula);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Expression)->DenseRange(0, std::size(kFormulas) - 1);

// One database for the run: 5,000 goods, 7 warehouses and a stock register of 1,000,000
// movements under balance control, with enough stock for the sale below.
struct PostingFixture {
  test::TempDir dir;
  ObjectMetadata sale;

  PostingFixture() {
    QuietStdout quiet;
    ObjectMetadata goods;
    goods.Name = "Номенклатура";
    goods.Type = object_type::kCollection;
    goods.Fields = {MakeField("Наименование", data_type::kString)};
    ObjectMetadata stores = goods;
    stores.Name = "Склады";
    ObjectMetadata stock;
    stock.Name = "Остатки";
    stock.Type = object_type::kRegister;
    stock.ForbiddenNegative = true;
    stock.Fields = {MakeField("Склад", data_type::kString), MakeField("Товар", data_type::kString),
                    MakeField("Количество", data_type::kNumber), MakeField("Дата", data_type::kDateTime),
                    MakeField("Документ", data_type::kString)};
    stock.Fields[0].IsDimension = stock.Fields[1].IsDimension = true;
    stock.Fields[2].IsResource = true;
    sale.Name = "Реализация";
    sale.Type = object_type::kDocument;
    sale.Fields = {MakeField("Номер", data_type::kString), MakeField("Дата", data_type::kDateTime),
                   MakeField("Склад", data_type::kRef, "Склады")};
    sale.TableParts = {{"Товары", {MakeField("Товар", data_type::kRef, "Номенклатура"), MakeField("Количество", data_type::kNumber)}}};
    MovementMetadata movement;
    movement.JournalName = "Остатки";
    movement.Type = "РАСХОД";
    movement.Mappings = {{{"Склад", "Склад"}, {"Товар", "Товары.Товар"}, {"Количество", "Товары.Количество"}}};
    sale.Movements = {movement};
    for (const auto& object : {goods, stores, stock, sale}) GlobalRegistry().Register(object);
    Check(storage::Connect((dir / "vorn.db").string()));
    Check(storage::SyncSchema({goods, stores, stock, sale}));
    Check(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
      INSERT INTO "Номенклатура" ("Наименование") SELECT 'Товар ' || i FROM n)", {}));
    Check(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 6)
      INSERT INTO "Склады" ("Наименование") SELECT 'Склад ' || i FROM n)", {}));
    Check(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
      INSERT INTO "Журнал_Остатки" ("_type", "parent_id", "parent_type", "Склад", "Товар", "Количество")
      SELECT CASE WHEN i % 3 = 0 THEN -1 ELSE 1 END, i / 10, 'Поступление', 'Склад ' || (i % 7),
             'Товар ' || (i % 5000), 1 + i % 10 FROM n)", {}));
    // A large receipt of every good sold below, so that the sales never run out.
    Check(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
      INSERT INTO "Журнал_Остатки" ("_type", "parent_id", "parent_type", "Склад", "Товар", "Количество")
      SELECT 1, 0, 'Ввод остатков', 'Склад 0', 'Товар ' || i, 1000000000 FROM n)", {}));
    Check(storage::Exec("ANALYZE", {}));
  }
};

// The same sale posted again and again: each posting removes its ten movements, checks ten
// balances and writes ten movements, in one transaction.
void BM_PostSale(benchmark::State& state) {
  static PostingFixture fixture;
  QuietStdout quiet;
  ValueList rows;
  rows.of_records = true;
  for (int i = 1; i <= 10; ++i) rows.emplace_back(Record{{"Товар", Value(int64_t{i})}, {"Количество", Value(1.0)}});
  Record sale{{"id", Value(int64_t{1})},
              {"Номер", Value("000001")},
              {"Дата", Value("2025-12-25 14:30:00")},
              {"Склад", Value(int64_t{1})},
              {"Товары", Value(std::move(rows))}};
  for (auto _ : state) {
    auto posted = ExecutePosting(sale, fixture.sale);
    if (!posted) state.SkipWithError(posted.error().message.c_str());
  }
  state.counters["documents_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostSale)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
