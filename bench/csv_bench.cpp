// CSV export and import through their page handlers, as an administrator, over 10,000
// records: a flat collection, a hierarchical one (in tree order) and documents with a
// two-row table part, each import beside its floor: the same rows written by raw SQLite
// statements in one transaction (BM_RawImport). The counter "peak_rss_mb" is the process's peak resident size so far;
// run one case at a time (--benchmark_filter) to read it per case.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VORN_CALLGRIND 1
#endif

#include "dsl/dsl_parser_wrapper.h"
#include "metadata/registry.h"
#include "quiet_stdout.h"
#include "storage/storage.h"
#include "support/temp_dir.h"
#include "web/pages/csv_pages.h"

namespace vorn {
namespace {

using bench::QuietStdout;

constexpr int kRecords = 10000;

constexpr const char* kConfig = R"(
ПОЛЬЗОВАТЕЛЬ admin
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Клиенты
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ ИНН СТРОКА
    ПОЛЕ Адрес СТРОКА
    ПОЛЕ Сумма ЧИСЛО
КОНЕЦ

КОЛЛЕКЦИЯ Папки
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ Родитель ВЫБОР Папки
КОНЕЦ

ДОКУМЕНТ Накладная
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Контрагент СТРОКА
    ТАБЛИЧНАЯЧАСТЬ Товары
        КОЛОНКА Товар СТРОКА
        КОЛОНКА Количество ЧИСЛО
        КОЛОНКА Цена ЧИСЛО
    КОНЕЦ
КОНЕЦ
)";

template <class T>
void Check(const std::expected<T, Error>& done) {
  if (!done) {
    std::cerr << done.error().message << std::endl;
    std::exit(1);
  }
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One database for the whole run, with 10,000 records of each object.
struct Fixture {
  test::TempDir dir;
  std::filesystem::path previous = std::filesystem::current_path();

  Fixture() {
    QuietStdout quiet;
    std::filesystem::current_path(dir.path());
    dsl::DslParserWrapper parser(GlobalRegistry());
    if (!parser.Parse(kConfig) || !parser.Errors().empty()) std::exit(1);
    Check(storage::Connect((dir / "vorn.db").string()));
    Check(storage::SyncSchema(GlobalRegistry().GetAll()));
    Check(storage::WithTransaction([] {
      for (int i = 0; i < kRecords; ++i) {
        std::string n = std::to_string(i);
        Check(storage::Save("Клиенты", {{"Наименование", Value("Клиент " + n)},
                                        {"ИНН", Value("77" + n)},
                                        {"Адрес", Value("г. Москва; ул. Ленина, д. " + n)},
                                        {"Сумма", Value(1000000.0 + i)}}));
        // Ten groups of a thousand, each under the one before it in tens.
        std::string parent = i < 10 ? "" : "Папка " + std::to_string(i / 10);
        Check(storage::Save("Папки", {{"Наименование", Value("Папка " + n)}, {"Родитель", Value(parent)}}));
        Check(storage::Save("Накладная",
                            {{"Номер", Value("Н-" + n)},
                             {"Контрагент", Value("Клиент " + n)},
                             {"Товары", Value::RecordList({{{"Товар", "Стол"}, {"Количество", 2.0}, {"Цена", 100.5}},
                                                          {{"Товар", "Стул"}, {"Количество", 4.0}, {"Цена", 20.0}}})}}));
      }
      return Ok();
    }));
  }
  ~Fixture() {
    storage::Disconnect();
    std::filesystem::current_path(previous);
  }
};

// Under callgrind run with --collect-atstart=no (bench/save_path_callgrind.sh): the
// instructions of one call alone, dumped under `label`; otherwise nothing.
class CountedCall {
 public:
  explicit CountedCall(std::string label) : label_(std::move(label)) {
#ifdef VORN_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
  }
  ~CountedCall() {
#ifdef VORN_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(label_.c_str());
#endif
  }

 private:
  std::string label_;
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

httplib::Response Serve(const httplib::Request& http) {
  httplib::Response response;
  QuietStdout quiet;
  const web::WebRequest request{http, "admin"};
  if (http.method == "GET")
    web::handleExport(request, response);
  else
    web::handleImport(request, response);
  return response;
}

std::string Export(const std::string& object) {
  httplib::Request http;
  http.method = "GET";
  http.path = "/export/" + object;
  return Serve(http).body;
}

void BM_Export(benchmark::State& state, const std::string& object) {
  Data();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string file = Export(object);
    bytes = file.size();
    benchmark::DoNotOptimize(file);
  }
  state.counters["records"] = kRecords;
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024.0;
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_Import(benchmark::State& state, const std::string& object, const std::string& mode) {
  Data();
  httplib::Request http;
  http.method = "POST";
  http.path = "/import/" + object;
  http.params.emplace("mode", mode);
  http.files.emplace("file", httplib::MultipartFormData{"file", Export(object), "data.csv", "text/csv"});
  std::string answer;
  for (auto _ : state) {
    CountedCall counted("import " + object + " " + mode);
    answer = Serve(http).body;
  }
  if (answer != R"({"count":10000,"success":true})") state.SkipWithError(answer.c_str());
  state.counters["records"] = kRecords;
  state.counters["peak_rss_mb"] = PeakRssMb();
}

// The floor of an import: the same rows written by raw SQLite statements, prepared once, in
// one transaction on the same database. Appending the exported file writes every row over the
// record of its id (and a document's table part afresh: its old rows deleted, the file's
// inserted); replacing empties the table first and inserts every row anew.
void Raw(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::cerr << "bench raw: " << (error ? error : "") << std::endl;
    std::exit(1);
  }
}

struct RawImportStatements {
  sqlite3* db = nullptr;
  sqlite3_stmt* write = nullptr;      // the record: INSERT, or UPDATE by id when appending
  sqlite3_stmt* part = nullptr;       // one table-part row
  sqlite3_stmt* old_parts = nullptr;  // the record's previous table-part rows
  std::vector<int64_t> ids;           // the records' ids in the order of the file's rows (appending)
  bool replace = false, table_parts = false;

  void Prepare(const char* sql, sqlite3_stmt** stmt) {
    if (sqlite3_prepare_v2(db, sql, -1, stmt, nullptr) != SQLITE_OK) {
      std::cerr << "bench raw: " << sqlite3_errmsg(db) << std::endl;
      std::exit(1);
    }
  }
  RawImportStatements(const std::string& path, bool replace_all, bool with_parts)
      : replace(replace_all), table_parts(with_parts) {
    sqlite3_open(path.c_str(), &db);
    Raw(db, "PRAGMA busy_timeout = 5000; PRAGMA synchronous = NORMAL");
    if (table_parts) {
      Prepare(replace ? R"(INSERT INTO "Накладная" ("Номер", "Контрагент", "_posted") VALUES (?, ?, 0))"
                      : R"(UPDATE "Накладная" SET "Номер" = ?, "Контрагент" = ?, "_posted" = 0 WHERE id = ?)",
              &write);
      Prepare(R"(INSERT INTO "Накладная_Товары" ("parent_id", "Товар", "Количество", "Цена") VALUES (?, ?, ?, ?))", &part);
      Prepare(R"(DELETE FROM "Накладная_Товары" WHERE parent_id = ?)", &old_parts);
    } else {
      Prepare(replace ? R"(INSERT INTO "Клиенты" ("Наименование", "ИНН", "Адрес", "Сумма") VALUES (?, ?, ?, ?))"
                      : R"(UPDATE "Клиенты" SET "Наименование" = ?, "ИНН" = ?, "Адрес" = ?, "Сумма" = ? WHERE id = ?)",
              &write);
    }
    sqlite3_stmt* list = nullptr;
    Prepare(table_parts ? R"(SELECT id FROM "Накладная" ORDER BY id)" : R"(SELECT id FROM "Клиенты" ORDER BY id)", &list);
    while (sqlite3_step(list) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(list, 0));
    sqlite3_finalize(list);
    if (ids.size() != kRecords) {
      std::cerr << "bench raw: " << ids.size() << " records instead of " << kRecords << std::endl;
      std::exit(1);
    }
  }
  ~RawImportStatements() {
    for (auto* stmt : {write, part, old_parts}) sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
};

// One import (kept out of line, so that a profiler can count one import's instructions).
[[gnu::noinline]] void RawImport(RawImportStatements& raw) {
  sqlite3* db = raw.db;
  Raw(db, "BEGIN IMMEDIATE");
  if (raw.replace)
    Raw(db, raw.table_parts ? R"(DELETE FROM "Накладная_Товары"; DELETE FROM "Накладная")" : R"(DELETE FROM "Клиенты")");
  for (int i = 0; i < kRecords; ++i) {
    std::string n = std::to_string(i);
    std::string name = (raw.table_parts ? "Н-" : "Клиент ") + n, inn = "77" + n, address = "г. Москва; ул. Ленина, д. " + n;
    std::string client = "Клиент " + n;
    sqlite3_bind_text(raw.write, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(raw.write, 2, raw.table_parts ? client.c_str() : inn.c_str(), -1, SQLITE_TRANSIENT);
    if (!raw.table_parts) {
      sqlite3_bind_text(raw.write, 3, address.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(raw.write, 4, 1000000.0 + i);
    }
    if (!raw.replace) sqlite3_bind_int64(raw.write, raw.table_parts ? 3 : 5, raw.ids[i]);
    sqlite3_step(raw.write);
    sqlite3_reset(raw.write);
    if (!raw.table_parts) continue;
    const int64_t id = raw.replace ? sqlite3_last_insert_rowid(db) : raw.ids[i];
    if (!raw.replace) {
      sqlite3_bind_int64(raw.old_parts, 1, id);
      sqlite3_step(raw.old_parts);
      sqlite3_reset(raw.old_parts);
    }
    for (auto [item, quantity, price] : {std::tuple{"Стол", 2.0, 100.5}, std::tuple{"Стул", 4.0, 20.0}}) {
      sqlite3_bind_int64(raw.part, 1, id);
      sqlite3_bind_text(raw.part, 2, item, -1, SQLITE_STATIC);
      sqlite3_bind_double(raw.part, 3, quantity);
      sqlite3_bind_double(raw.part, 4, price);
      sqlite3_step(raw.part);
      sqlite3_reset(raw.part);
    }
  }
  Raw(db, "COMMIT");
}

void BM_RawImport(benchmark::State& state, bool replace, bool table_parts) {
  Fixture& fixture = Data();
  RawImportStatements raw((fixture.dir / "vorn.db").string(), replace, table_parts);
  for (auto _ : state) {
    CountedCall counted(std::string("raw ") + (table_parts ? "Накладная " : "Клиенты ") + (replace ? "replace" : "append"));
    RawImport(raw);
  }
  state.counters["records"] = kRecords;
}

BENCHMARK_CAPTURE(BM_Export, flat, std::string("Клиенты"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, tree, std::string("Папки"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, table_parts, std::string("Накладная"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, flat_append, std::string("Клиенты"), std::string("append"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, flat_replace, std::string("Клиенты"), std::string("replace"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, tree_replace, std::string("Папки"), std::string("replace"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, table_parts_append, std::string("Накладная"), std::string("append"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, table_parts_replace, std::string("Накладная"), std::string("replace"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawImport, flat_append, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawImport, flat_replace, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawImport, table_parts_append, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawImport, table_parts_replace, true, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
