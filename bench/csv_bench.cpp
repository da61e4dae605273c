// CSV export and import through their page handlers, as an administrator, over 10,000
// records: a flat collection, a hierarchical one (in tree order) and documents with a
// two-row table part. The counter "peak_rss_mb" is the process's peak resident size so far;
// run one case at a time (--benchmark_filter) to read it per case.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <iostream>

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
  for (auto _ : state) answer = Serve(http).body;
  if (answer != R"({"count":10000,"success":true})") state.SkipWithError(answer.c_str());
  state.counters["records"] = kRecords;
  state.counters["peak_rss_mb"] = PeakRssMb();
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

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
