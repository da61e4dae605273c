// Logic engine speed: typical expressions evaluated per second, and new documents saved and
// posted per second (a sale of ten rows under balance control) against registers holding
// 1,000 to 1,000,000 movements of each good sold, beside the raw SQLite statements of the
// same work on the same database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <iostream>

#include "engine/context.h"
#include "engine/document_unit.h"
#include "engine/expression.h"
#include "engine/functions/functions.h"
#include "engine/operators/operators.h"
#include "engine/posting.h"
#include "fixture_of_size.h"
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

// A stock register under balance control holding `per_item` receipts of each of the ten
// goods sold below (so the stock never runs out), 10 × per_item rows in all. The rows are
// written before balance control is switched on, so the running totals are built from the
// history in one pass, as at the first start after an upgrade.
struct PostingFixture {
  test::TempDir dir;
  ObjectMetadata goods, stores, stock, sale;
  int64_t per_item = 0;
  int64_t posted = 0;

  explicit PostingFixture(int64_t movements_per_item) : per_item(movements_per_item) {
    QuietStdout quiet;
    GlobalRegistry().Clear();
    goods.Name = "Номенклатура";
    goods.Type = object_type::kCollection;
    goods.Fields = {MakeField("Наименование", data_type::kString)};
    stores = goods;
    stores.Name = "Склады";
    stock.Name = "Остатки";
    stock.Type = object_type::kRegister;
    stock.Fields = {MakeField("Склад", data_type::kString), MakeField("Товар", data_type::kString),
                    MakeField("Количество", data_type::kNumber), MakeField("Дата", data_type::kDateTime),
                    MakeField("Документ", data_type::kString)};
    // As in the built-in configuration: the date and the document are dimensions too, which
    // every movement fills with its own values.
    stock.Fields[0].IsDimension = stock.Fields[1].IsDimension = true;
    stock.Fields[3].IsDimension = stock.Fields[4].IsDimension = true;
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
    for (const auto& object : {goods, stores, stock, sale}) Check(GlobalRegistry().Register(object));
    Check(storage::Connect((dir / "vorn.db").string()));
    Check(storage::SyncSchema({goods, stores, stock, sale}));
    Check(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
      INSERT INTO "Номенклатура" ("Наименование") SELECT 'Товар ' || i FROM n)", {}));
    Check(storage::Exec(R"(INSERT INTO "Склады" ("Наименование") VALUES ('Склад 1'))", {}));
    Check(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
      INSERT INTO "Журнал_Остатки" ("_type", "parent_id", "parent_type", "Склад", "Товар", "Количество")
      SELECT 1, i / 10, 'Поступление', 'Склад 1', 'Товар ' || (1 + i % 10), 1000 FROM n)",
                        {Value(10 * per_item - 1)}));
    GlobalRegistry().Clear();
    stock.ForbiddenNegative = true;
    for (const auto& object : {goods, stores, stock, sale}) Check(GlobalRegistry().Register(object));
    Check(storage::SyncSchema({goods, stores, stock, sale}));
    Check(storage::Exec("ANALYZE", {}));
  }
  ~PostingFixture() { storage::Disconnect(); }

  // A new sale of one of each good: its record as the form hands it to saving.
  Record NextSale() {
    ++posted;
    ValueList rows;
    rows.of_records = true;
    for (int i = 1; i <= 10; ++i) rows.emplace_back(Record{{"Товар", Value(int64_t{i})}, {"Количество", Value(1.0)}});
    return Record{{"Номер", Value("Р-" + std::to_string(posted))},
                  {"Дата", Value("2025-12-25 14:30:00")},
                  {"Склад", Value(int64_t{1})},
                  {"Товары", Value(std::move(rows))}};
  }
};

void Report(benchmark::State& state, const PostingFixture& fixture) {
  state.counters["movements_per_item"] = static_cast<double>(fixture.per_item);
  state.counters["documents_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A new sale of ten rows saved and posted as the form's «Провести» does (one unit: the
// record, its rows, ten balances checked, ten movements, the posted flag): the register
// grows by ten movements each time.
void BM_PostNewSale(benchmark::State& state) {
  PostingFixture& fixture = bench::FixtureOfSize<PostingFixture>(state.range(0));
  QuietStdout quiet;
  // The registered document, as the form's request finds it.
  const auto sale_object = GlobalRegistry().Find(fixture.sale.Name);
  for (auto _ : state) {
    Record sale = fixture.NextSale();
    auto done = SaveDocument(*sale_object, sale, DocumentSave::With(Posting::kPost));
    if (!done) state.SkipWithError(done.error().message.c_str());
  }
  Report(state, fixture);
}
BENCHMARK(BM_PostNewSale)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same work as raw SQLite statements on the same database (the document, its
// ten rows, ten balances read from the running totals, ten movements, whose triggers keep
// the totals), prepared once, in one transaction.
struct RawStatements {
  sqlite3* db = nullptr;
  std::vector<sqlite3_stmt*> prepared;
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      std::cerr << "bench raw: " << sqlite3_errmsg(db) << std::endl;
      std::exit(1);
    }
    prepared.push_back(stmt);
    return stmt;
  }
  explicit RawStatements(const std::string& path) {
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr,
                 nullptr, nullptr);
  }
  ~RawStatements() {
    for (auto* stmt : prepared) sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
};

void Step(sqlite3_stmt* stmt) {
  while (sqlite3_step(stmt) == SQLITE_ROW) {
  }
  sqlite3_reset(stmt);
}

// The statements of one raw sale, prepared once.
struct RawSale {
  RawStatements raw;
  sqlite3_stmt* begin = raw.Prepare("BEGIN IMMEDIATE");
  sqlite3_stmt* commit = raw.Prepare("COMMIT");
  sqlite3_stmt* document = raw.Prepare(R"(INSERT INTO "Реализация" ("Номер", "Дата", "Склад") VALUES (?, ?, 'Склад 1'))");
  sqlite3_stmt* row = raw.Prepare(R"(INSERT INTO "Реализация_Товары" ("parent_id", "Товар", "Количество") VALUES (?, ?, 1))");
  sqlite3_stmt* balance;
  sqlite3_stmt* movement = raw.Prepare(R"(INSERT INTO "Журнал_Остатки"
      ("_type", "parent_id", "parent_type", "Дата", "Документ", "Склад", "Товар", "Количество")
      VALUES (-1, ?, 'Реализация', '2025-12-25 14:30:00', ?, 'Склад 1', ?, 1))");
  sqlite3_stmt* posted = raw.Prepare(R"(UPDATE "Реализация" SET "_posted" = 1 WHERE id = ?)");
  RawSale(const std::string& path, const char* balance_sql) : raw(path), balance(raw.Prepare(balance_sql)) {}
};

// One sale (kept out of line, so that a profiler can count one sale's instructions).
[[gnu::noinline]] bool PostRawSale(RawSale& sale, int64_t serial) {
  std::string number = "С-" + std::to_string(serial);
  Step(sale.begin);
  sqlite3_bind_text(sale.document, 1, number.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(sale.document, 2, "2025-12-25 14:30:00", -1, SQLITE_STATIC);
  Step(sale.document);
  int64_t id = sqlite3_last_insert_rowid(sale.raw.db);
  std::string text = "Реализация № " + number + " от 2025-12-25 14:30";
  bool enough = true;
  for (int i = 1; i <= 10; ++i) {
    sqlite3_bind_int64(sale.row, 1, id);
    sqlite3_bind_int64(sale.row, 2, i);
    Step(sale.row);
    std::string item = "Товар " + std::to_string(i);
    sqlite3_bind_text(sale.balance, 1, item.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(sale.balance) != SQLITE_ROW || sqlite3_column_double(sale.balance, 0) < 1) enough = false;
    sqlite3_reset(sale.balance);
    sqlite3_bind_int64(sale.movement, 1, id);
    sqlite3_bind_text(sale.movement, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(sale.movement, 3, item.c_str(), -1, SQLITE_TRANSIENT);
    Step(sale.movement);
  }
  sqlite3_bind_int64(sale.posted, 1, id);
  Step(sale.posted);
  Step(sale.commit);
  return enough;
}

void RawPostSale(benchmark::State& state, const char* balance_sql) {
  PostingFixture& fixture = bench::FixtureOfSize<PostingFixture>(state.range(0));
  RawSale sale((fixture.dir / "vorn.db").string(), balance_sql);
  for (auto _ : state)
    if (!PostRawSale(sale, ++fixture.posted)) state.SkipWithError("нет остатка");
  Report(state, fixture);
}

void BM_RawPostSale(benchmark::State& state) {
  RawPostSale(state, R"(SELECT SUM("Количество") FROM "Журнал_Остатки#итоги" WHERE "Склад" = 'Склад 1' AND "Товар" = ?)");
}
BENCHMARK(BM_RawPostSale)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same statements summing the whole history for each balance, as without running totals.
void BM_RawPostSaleSummingHistory(benchmark::State& state) {
  RawPostSale(state, R"(SELECT SUM(_type * "Количество") FROM "Журнал_Остатки" WHERE "Склад" = 'Склад 1' AND "Товар" = ?)");
}
BENCHMARK(BM_RawPostSaleSummingHistory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stock balance of one good in one warehouse, as posting's check reads it.
void BM_StockBalanceOfOneItem(benchmark::State& state) {
  PostingFixture& fixture = bench::FixtureOfSize<PostingFixture>(state.range(0));
  const std::map<std::string, Value> dimensions = {{"Склад", Value("Склад 1")}, {"Товар", Value("Товар 3")}};
  for (auto _ : state) benchmark::DoNotOptimize(storage::GetMovementBalance("Остатки", "Количество", dimensions));
  Report(state, fixture);
}
BENCHMARK(BM_StockBalanceOfOneItem)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor of it: the one raw statement on the running totals.
void BM_RawStockBalanceOfOneItem(benchmark::State& state) {
  PostingFixture& fixture = bench::FixtureOfSize<PostingFixture>(state.range(0));
  RawStatements raw((fixture.dir / "vorn.db").string());
  sqlite3_stmt* balance =
      raw.Prepare(R"(SELECT SUM("Количество") FROM "Журнал_Остатки#итоги" WHERE "Склад" = 'Склад 1' AND "Товар" = 'Товар 3')");
  for (auto _ : state) {
    if (sqlite3_step(balance) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(balance, 0));
    sqlite3_reset(balance);
  }
  Report(state, fixture);
}
BENCHMARK(BM_RawStockBalanceOfOneItem)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
