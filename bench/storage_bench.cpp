// Storage speed: saving documents (alone and from sixteen threads at once), list pages with
// and without search, register balances; each next to the same work done with raw SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "metadata/registry.h"
#include "storage/pages.h"
#include "storage/storage.h"
#include "quiet_stdout.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using bench::QuietStdout;

// Builds one field description; `dimension` and `resource` are set only for the register's fields
// (Товар and Склад as dimensions, Количество as resource).
FieldMetadata MakeField(std::string name, std::string type, bool dimension = false, bool resource = false) {
  FieldMetadata field;
  field.Name = std::move(name);
  field.Type = std::move(type);
  field.IsDimension = dimension;
  field.IsResource = resource;
  return field;
}

// One database for the whole run: a document with a table part, a 100,000-record
// collection, a 1,000,000-record catalogue and a 1,000,000-row register.
struct Fixture {
  test::TempDir dir;
  // `dir` is declared before `path`, so it is built first; `path` depends on it, and swapping the
  // two members would read an unbuilt `dir`.
  std::string path = (dir / "vorn.db").string();

  // Registers four objects, connects to the file, creates their tables and bulk-fills three of
  // them; QuietStdout keeps the setup's logging off the console.
  Fixture() {
    QuietStdout quiet;
    ObjectMetadata document;
    document.Name = "Накладная";
    document.Type = object_type::kDocument;
    document.Fields = {MakeField("Номер", data_type::kString), MakeField("Дата", data_type::kDateTime),
                       MakeField("Контрагент", data_type::kString), MakeField("Сумма", data_type::kNumber)};
    document.TableParts = {{"Товары",
                            {MakeField("Товар", data_type::kString), MakeField("Количество", data_type::kNumber),
                             MakeField("Цена", data_type::kNumber), MakeField("Сумма", data_type::kNumber)}}};
    ObjectMetadata clients;
    clients.Name = "Клиенты";
    clients.Type = object_type::kCollection;
    clients.Fields = {MakeField("Наименование", data_type::kString), MakeField("ИНН", data_type::kString),
                      MakeField("Адрес", data_type::kString), MakeField("Телефон", data_type::kString),
                      MakeField("Сумма", data_type::kNumber)};
    ObjectMetadata stock;
    stock.Name = "Остатки";
    stock.Type = object_type::kRegister;
    stock.Fields = {MakeField("Товар", data_type::kString, true), MakeField("Склад", data_type::kString, true),
                    MakeField("Количество", data_type::kNumber, false, true)};
    ObjectMetadata goods;
    goods.Name = "Номенклатура";
    goods.Type = object_type::kCollection;
    goods.Fields = {MakeField("Наименование", data_type::kString), MakeField("Артикул", data_type::kString),
                    MakeField("Цена", data_type::kNumber)};
    // Registration puts the objects in GlobalRegistry, where the benchmarks later look up
    // Номенклатура by name for OpeningOrder.
    for (const auto& object : {document, clients, stock, goods}) GlobalRegistry().Register(object);
    Check(storage::Connect(path));
    Check(storage::SyncSchema({document, clients, stock, goods}));
    // Names are scattered so that name order differs from id order: i = 1 gives 'Товар 0007919'
    // and i = 2 gives 'Товар 0015838'; 7919 shares no factor with 1,000,000, so all million names
    // differ.
    Check(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
      INSERT INTO "Номенклатура" ("Наименование", "Артикул", "Цена")
      SELECT 'Товар ' || printf('%07d', (i * 7919) % 1000000), 'А-' || i, 10 + i % 900 FROM n)",
                        {}));
    // Every 1000th client name ends in ' Иванов', so 100 of the 100,000 names contain that text.
    Check(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
      INSERT INTO "Клиенты" ("Наименование", "ИНН", "Адрес", "Телефон", "Сумма")
      SELECT 'Клиент ' || i || CASE WHEN i % 1000 = 0 THEN ' Иванов' ELSE '' END, 7700000000 + i,
             'г. Москва, ул. Ленина, д. ' || i, '+7 900 ' || i, i * 1.5 FROM n)",
                        {}));
    // Every third movement (i % 3 = 0) is an outflow (-1) and the rest are inflows; goods cycle
    // over 5000 values and warehouses over 7; parent_id = i / 10 puts ten movements under each
    // document id.
    Check(storage::Exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
      INSERT INTO "Журнал_Остатки" ("_type", "parent_id", "parent_type", "Товар", "Склад", "Количество")
      SELECT CASE WHEN i % 3 = 0 THEN -1 ELSE 1 END, i / 10, 'Накладная', 'Товар ' || (i % 5000),
             'Склад ' || (i % 7), 1 + i % 10 FROM n)",
                        {}));
    // The query planner's statistics, as a long-running database would have them.
    Check(storage::Exec("ANALYZE", {}));
  }

  // Prints the error and exits the process with status 1 on any failed result; it is used during
  // setup and again in BM_ConcurrentSaves.
  template <class T>
  static void Check(const T& result) {
    if (!result) {
      std::cerr << "bench setup: " << result.error().message << std::endl;
      std::exit(1);
    }
  }
};

// The static is built on the first call, and each benchmark makes that call before its timed loop,
// so the heavy setup is never measured and runs once per process.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Ten rows with quantities 1 to 10 at 100.5 each; the header sum 5527.5 equals 100.5 × 55, the
// total of the row sums.
Record Document(int n) {
  ValueList rows;
  rows.of_records = true;
  for (int i = 0; i < 10; ++i)
    rows.emplace_back(Record{{"Товар", Value("Товар " + std::to_string(i))},
                             {"Количество", Value(1.0 + i)},
                             {"Цена", Value(100.5)},
                             {"Сумма", Value(100.5 * (1 + i))}});
  return Record{{"Номер", Value("Н-" + std::to_string(n))},
                {"Дата", Value("2025-12-25 14:30:00")},
                {"Контрагент", Value("ООО Ромашка")},
                {"Сумма", Value(5527.5)},
                {"Товары", Value(std::move(rows))}};
}

// The same transaction with raw SQLite: prepared statements, one header and ten rows.
void BM_RawDocumentTransaction(benchmark::State& state) {
  sqlite3* db = nullptr;
  // Uses a separate file, raw.db, in the same temporary folder, so the raw tables stay apart from
  // the storage tables in vorn.db.
  sqlite3_open((Shared().dir / "raw.db").c_str(), &db);
  // The tables are created only if absent, so running this benchmark again in the same process
  // reuses them and keeps appending.
  sqlite3_exec(db,
               "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
               "CREATE TABLE IF NOT EXISTS h (id INTEGER PRIMARY KEY AUTOINCREMENT, n TEXT, d TEXT, c TEXT, s REAL);"
               "CREATE TABLE IF NOT EXISTS r (id INTEGER PRIMARY KEY AUTOINCREMENT, parent_id INTEGER NOT NULL,"
               " t TEXT, q REAL, p REAL, s REAL); CREATE INDEX IF NOT EXISTS r_parent ON r (parent_id);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *begin, *commit, *header, *row;
  // The statements are prepared once, so each iteration only binds values, steps and resets.
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO h (n, d, c, s) VALUES (?, ?, ?, ?)", -1, &header, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO r (parent_id, t, q, p, s) VALUES (?, ?, ?, ?, ?)", -1, &row, nullptr);
  int n = 0;
  for (auto _ : state) {
    // BEGIN IMMEDIATE takes the write lock when the transaction starts; each statement is reset
    // after stepping so the next iteration can run it again.
    sqlite3_step(begin);
    sqlite3_reset(begin);
    std::string number = "Н-" + std::to_string(++n);
    // SQLITE_TRANSIENT makes SQLite copy the local string; the literals use SQLITE_STATIC because
    // they outlive the statement.
    sqlite3_bind_text(header, 1, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(header, 2, "2025-12-25 14:30:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(header, 3, "ООО Ромашка", -1, SQLITE_STATIC);
    sqlite3_bind_double(header, 4, 5527.5);
    sqlite3_step(header);
    sqlite3_reset(header);
    // The header's new rowid becomes the parent_id bound to each of its ten rows.
    int64_t id = sqlite3_last_insert_rowid(db);
    for (int i = 0; i < 10; ++i) {
      std::string item = "Товар " + std::to_string(i);
      sqlite3_bind_int64(row, 1, id);
      sqlite3_bind_text(row, 2, item.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(row, 3, 1.0 + i);
      sqlite3_bind_double(row, 4, 100.5);
      sqlite3_bind_double(row, 5, 100.5 * (1 + i));
      sqlite3_step(row);
      sqlite3_reset(row);
    }
    sqlite3_step(commit);
    sqlite3_reset(commit);
  }
  for (auto* stmt : {begin, commit, header, row}) sqlite3_finalize(stmt);
  sqlite3_close(db);
  // kIsRate divides the iteration count by the elapsed time, giving transactions per second.
  state.counters["tx_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawDocumentTransaction)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SaveDocument(benchmark::State& state) {
  Shared();
  QuietStdout quiet;
  int n = 0;
  for (auto _ : state) {
    // Each save gets a new number Н-1, Н-2, and so on; a failed save marks the run skipped.
    auto saved = storage::Save("Накладная", Document(++n));
    if (!saved) state.SkipWithError(saved.error().message.c_str());
  }
  state.counters["tx_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Sixteen threads saving documents at once: latency of each save, and the size the
// write-ahead log reaches.
void BM_ConcurrentSaves(benchmark::State& state) {
  Shared();
  QuietStdout quiet;
  // range(0) is the number of writer threads (16 in both registrations); range(1) selects whether
  // each writer also reads back what it saved.
  const int threads = static_cast<int>(state.range(0));
  constexpr int kEach = 300;
  std::vector<double> latencies;
  uintmax_t wal_peak = 0;
  // Start from an empty log: the set-up's bulk inserts are not part of the figure.
  Fixture::Check(storage::QueryRaw("PRAGMA wal_checkpoint(TRUNCATE)"));
  // Iterations(1) makes the loop body run once: 16 threads × 300 saves = 4800 timed saves.
  for (auto _ : state) {
    std::vector<std::vector<double>> per_thread(threads);
    std::vector<std::thread> pool;
    std::atomic<bool> done{false};
    // Polls the -wal file size every 5 ms until the writers finish, so wal_peak is the largest
    // size sampled, not necessarily the exact maximum.
    std::thread watcher([&] {
      const auto wal = Shared().dir / "vorn.db-wal";
      while (!done) {
        std::error_code ec;
        wal_peak = std::max(wal_peak, std::filesystem::file_size(wal, ec));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    for (int t = 0; t < threads; ++t) {
      // Each thread writes only to its own per_thread entry, and `t` is captured by value, so no
      // two threads share a vector.
      pool.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          auto start = std::chrono::steady_clock::now();
          auto saved = storage::Save("Накладная", Document(i));
          if (state.range(1)) {  // each writer also reads, as a page handler would
            // When the save failed, the read falls back to id 1.
            auto read = storage::GetByID("Накладная", Value(saved.value_or(1)));
            benchmark::DoNotOptimize(read);
          }
          // Latency is in milliseconds; with range(1) set it includes the read-back.
          per_thread[t].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
      });
    }
    for (auto& thread : pool) thread.join();
    done = true;
    watcher.join();
    // The per-thread lists are merged only after every writer has joined.
    for (auto& list : per_thread) latencies.insert(latencies.end(), list.begin(), list.end());
  }
  std::sort(latencies.begin(), latencies.end());
  // Takes the value at index q × (size − 1), truncated; with 4800 latencies, p99 is index 0.99 ×
  // 4799 = 4751.01, which becomes 4751.
  auto at = [&](double q) { return latencies[static_cast<size_t>(q * (latencies.size() - 1))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = latencies.back();
  // Bytes are divided by 1024 × 1024 to give MiB.
  state.counters["wal_peak_MB"] = static_cast<double>(wal_peak) / (1024 * 1024);
  state.counters["saves_per_s"] =
      benchmark::Counter(static_cast<double>(latencies.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConcurrentSaves)->Args({16, 0})->Args({16, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A list page at offset 1000 of 100,000 records with raw SQLite: the page query alone
// (range 0) or with the count that a list page also needs (range 1).
void BM_RawListPage(benchmark::State& state) {
  sqlite3* db = nullptr;
  // Opens a second connection to the same vorn.db that storage writes.
  sqlite3_open(Shared().path.c_str(), &db);
  sqlite3_stmt *count, *page;
  sqlite3_prepare_v2(db, R"(SELECT COUNT(*) FROM "Клиенты")", -1, &count, nullptr);
  sqlite3_prepare_v2(db, R"(SELECT * FROM "Клиенты" ORDER BY id ASC LIMIT ? OFFSET ?)", -1, &page, nullptr);
  for (auto _ : state) {
    if (state.range(0)) {
      sqlite3_step(count);
      benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
      sqlite3_reset(count);
    }
    // LIMIT 20 OFFSET 1000, matching the page that BM_ListPage asks ListAdvanced for.
    sqlite3_bind_int64(page, 1, 20);
    sqlite3_bind_int64(page, 2, 1000);
    // Every column of each of the 20 rows is read as text, so the rows are fully fetched.
    while (sqlite3_step(page) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(page); ++c) benchmark::DoNotOptimize(sqlite3_column_text(page, c));
    sqlite3_reset(page);
  }
  sqlite3_finalize(count);
  sqlite3_finalize(page);
  sqlite3_close(db);
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawListPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ListPage(benchmark::State& state) {
  Shared();
  for (auto _ : state) {
    // Asks for page 51 with 20 records per page; counting pages from 1, that starts at (51 − 1) ×
    // 20 = 1000, the raw query's offset.
    auto page = storage::ListAdvanced("Клиенты", "", 51, 20, "");
    // Any result other than exactly 20 records marks the run failed.
    if (!page || page->records.size() != 20) state.SkipWithError("list page failed");
    benchmark::DoNotOptimize(page);
  }
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListPage)->Unit(benchmark::kMicrosecond);

// The first page of the 1,000,000-record catalogue in the order its list opens in (by name),
// with raw SQLite (the page query alone) and through ListAdvanced right after a record was
// saved into the same table (the save itself is not timed).
void BM_RawCataloguePage(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(Shared().path.c_str(), &db);
  sqlite3_stmt* page;
  // Orders by name and then by id, so records with equal names still come in a fixed order.
  sqlite3_prepare_v2(db, R"(SELECT * FROM "Номенклатура" ORDER BY "Наименование" ASC, id ASC LIMIT 20 OFFSET 0)", -1,
                     &page, nullptr);
  for (auto _ : state) {
    while (sqlite3_step(page) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(page); ++c) benchmark::DoNotOptimize(sqlite3_column_text(page, c));
    sqlite3_reset(page);
  }
  sqlite3_finalize(page);
  sqlite3_close(db);
}
BENCHMARK(BM_RawCataloguePage)->Unit(benchmark::kMicrosecond);

void BM_CataloguePageAfterWrite(benchmark::State& state) {
  Shared();
  QuietStdout quiet;
  // The opening order is computed once from the registry's metadata, outside the loop.
  const storage::ListOrder order = storage::OpeningOrder(*GlobalRegistry().Find("Номенклатура"));
  // Returns the page's total, or 0 when the call failed.
  auto list = [&] {
    auto page = storage::ListAdvanced("Номенклатура", "", 1, 20, "", order);
    if (!page || page->records.size() != 20) state.SkipWithError("list page failed");
    return page ? page->total : 0;
  };
  int64_t before = list();  // counted once; every later total follows the writes
  int n = 0;
  for (auto _ : state) {
    // Timing is paused around the save, so only the list call after a write is measured.
    state.PauseTiming();
    auto saved = storage::Save("Номенклатура", {{"Наименование", Value("Новый " + std::to_string(++n))}});
    if (!saved) state.SkipWithError(saved.error().message.c_str());
    state.ResumeTiming();
    // Each save adds one record, so after n saves the total must be before + n; a total of
    // 1,000,000 before gives 1,000,003 after the third save.
    if (list() != before + n) state.SkipWithError("the total missed a write");
  }
}
BENCHMARK(BM_CataloguePageAfterWrite)->Unit(benchmark::kMicrosecond);

// A search over id and five text-like columns of 100,000 records. Range 0: the same text
// each time (the total is remembered after the first page); 1: a new text each time, so
// the count scans every row through utf_lower again.
void BM_ListSearch(benchmark::State& state) {
  Shared();
  int64_t total = 0;
  // Because `i` is static, it keeps counting across every run of this benchmark in the process, so
  // the texts stay distinct across repetitions.
  static int i = 0;  // never the same text twice in a run
  for (auto _ : state) {
    // With range(1), i = 1 gives "ленина, д. 10", which matches house numbers 10, 100, 1000 and so
    // on; with range(0) the text is always "иванов".
    std::string search = state.range(0) ? "ленина, д. " + std::to_string(++i) + "0" : "иванов";
    auto page = storage::ListAdvanced("Клиенты", search, 1, 20, "");
    if (!page) state.SkipWithError(page.error().message.c_str());
    total = page ? page->total : 0;
  }
  // Reports the total from the last iteration.
  state.counters["found"] = static_cast<double>(total);
}
BENCHMARK(BM_ListSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JournalBalance(benchmark::State& state) {
  Shared();
  int i = 0;
  for (auto _ : state) {
    ++i;
    // The pair (Товар i % 5000, Склад i % 7) changes on every iteration; i = 1 asks for 'Товар 1'
    // at 'Склад 1'.
    double balance = storage::GetJournalBalance(
        "Остатки", "Количество",
        {{"Товар", Value("Товар " + std::to_string(i % 5000))}, {"Склад", Value("Склад " + std::to_string(i % 7))}});
    benchmark::DoNotOptimize(balance);
  }
}
BENCHMARK(BM_JournalBalance)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
