// Report pages of the built-in configuration over loopback HTTP, as a signed-in user opens
// them: the configuration file read for the parameters, the query counted and paged, the
// rows decorated and the page rendered in the shell. The stock register holds
// `kRegisterRows` movements over 3 warehouses, 200 goods and 28 days.
//  - СкладскиеОстатки: a grouped balance (about 600 rows, the first page of 50 shown).
//  - ДвижениеТоваровПоСкладу: one page of 50 movements, all movements on one page ("Все"),
//    and a date range with a warehouse chosen by id (one look-up of its name).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <thread>

#include <httplib.h>

#include "default_config.h"
#include "metadata/registry.h"
#include "quiet_stdout.h"
#include "storage/storage.h"
#include "support/temp_dir.h"
#include "web/router.h"
#include "web/server.h"

namespace vorn {
namespace {

constexpr int kRegisterRows = 5000;

// The default configuration with its tables in a temporary folder, the register filled,
// and the server on a free loopback port with a signed-in session.
struct Served {
  test::TempDir dir;
  web::Router routes;
  std::unique_ptr<web::WebServer> server;
  std::thread thread;
  int port = 0;
  httplib::Headers session;
  std::string warehouse;

  Served() {
    bench::QuietStdout quiet;
    std::filesystem::current_path(dir.path());
    (void)bench::OpenDefaultConfiguration();
    warehouse = std::to_string(storage::Save("Склады", {{"Наименование", Value("Склад 1")}}).value_or(0));
    (void)storage::Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO Журнал_ОстаткиТоваров (Организация, Склад, Товар, Дата, Номер, Документ, Количество, Сумма, "
        "_type, parent_type, parent_id) "
        "SELECT 'ООО Ромашка', 'Склад ' || (i % 3), 'Товар ' || (i % 200), "
        "printf('2025-03-%02d 10:00:00', 1 + i % 28), i, 'ПриходнаяНакладная № ' || i, 1 + i % 5, "
        "100 * (1 + i % 5), CASE WHEN i % 4 = 0 THEN -1 ELSE 1 END, 'ПриходнаяНакладная', i FROM n",
        {Value(int64_t{kRegisterRows})});

    web::RegisterRoutes(routes);
    server = std::make_unique<web::WebServer>(routes);
    port = server->Bind("127.0.0.1", 0).value_or(0);
    thread = std::thread([this] { server->Serve(); });
    while (!server->Running()) std::this_thread::yield();
    httplib::Client client("127.0.0.1", port);
    auto signed_in = client.Post("/login", httplib::Params{{"login", "admin"}, {"password", "Vorn-Admin-2025"}});
    std::string cookie = signed_in ? signed_in->get_header_value("Set-Cookie") : "";
    session = {{"Cookie", cookie.substr(0, cookie.find(';'))}};
  }
  ~Served() {
    server->Stop();
    if (thread.joinable()) thread.join();
    storage::Disconnect();
  }
};

Served& Server() {
  static Served served;
  return served;
}

void ReportPage(benchmark::State& state, const std::string& path) {
  Served& served = Server();
  httplib::Client client("127.0.0.1", served.port);
  client.set_keep_alive(true);
  bench::QuietStdout quiet;
  size_t bytes = 0;
  for (auto _ : state) {
    auto answer = client.Get(path, served.session);
    if (!answer || answer->status != 200) {
      state.SkipWithError("the report page failed");
      break;
    }
    bytes += answer->body.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_StockBalance(benchmark::State& state) { ReportPage(state, "/report/СкладскиеОстатки"); }
BENCHMARK(BM_StockBalance)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MovementsFirstPage(benchmark::State& state) { ReportPage(state, "/report/ДвижениеТоваровПоСкладу"); }
BENCHMARK(BM_MovementsFirstPage)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MovementsAllOnOnePage(benchmark::State& state) {
  ReportPage(state, "/report/ДвижениеТоваровПоСкладу?limit=1000000");
}
BENCHMARK(BM_MovementsAllOnOnePage)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MovementsFiltered(benchmark::State& state) {
  ReportPage(state, "/report/ДвижениеТоваровПоСкладу?ДатаС=05.03.2025&ДатаПо=20.03.2025&Склад=" + Server().warehouse);
}
BENCHMARK(BM_MovementsFiltered)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
