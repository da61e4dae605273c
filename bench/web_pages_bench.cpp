// Signed-in pages against a hello-world server, for bench/web_compare.sh: it
// starts, in a fresh working folder with the built-in configuration, the real route table
// and beside it a server of the same library and settings whose only route answers
// "Hello, World!"; it fills 10,000 invoices (the manager's own every tenth), signs in the
// administrator and the manager, prints "vorn PORT", "hello PORT", "admin COOKIE",
// "manager COOKIE" and serves until killed (the hello-world server also answers /sized?bytes=N
// with a body of N bytes), its log going to VORN_BENCH_LOG (/dev/null
// when unset; /dev/tty under `script` measures a console).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/startup.h"
#include "core/log_writer.h"
#include "engine/engine.h"
#include "metadata/registry.h"
#include "quiet_stdout.h"
#include "storage/storage.h"
#include "support/temp_dir.h"
#include "web/router.h"
#include "web/server.h"
#include "web/sessions.h"

namespace vorn {
namespace {

constexpr int kInvoices = 10000;

void Require(bool done, const std::string& what) {
  if (done) return;
  std::cerr << "bench setup: " << what << std::endl;
  std::exit(1);
}

int Serve(web::Router& routes, std::thread& thread, std::unique_ptr<web::WebServer>& server) {
  server = std::make_unique<web::WebServer>(routes);
  int port = server->Bind("127.0.0.1", 0).value_or(0);
  thread = std::thread([&server] { server->Serve(); });
  while (!server->Running()) std::this_thread::yield();
  return port;
}

int Main() {
  static test::TempDir dir;
  std::filesystem::current_path(dir.path());
  static Engine engine = [] {
    bench::QuietStdout quiet;
    app::RegisterComponents(GlobalRegistry());
    app::PrepareEnvironment(".");
    Require(app::OpenDatabase("."), "база данных");
    return NewEngine(GlobalRegistry());
  }();
  {
    bench::QuietStdout quiet;
    SetProcessEngine(&engine);
    GlobalRegistry().RegisterStorage(std::make_shared<storage::SqliteStorage>());
    Require(app::LoadConfiguration(engine, "."), "конфигурация");
    Require(storage::Save("Организации", {{"Наименование", Value("ООО Ромашка")}}).has_value(), "организация");
    Require(storage::Save("Контрагенты", {{"Наименование", Value("ООО Покупатель")}}).has_value(), "контрагент");
    Require(storage::Save("Сотрудники", {{"Наименование", Value("Смирнов Алексей Петрович")}}).has_value(), "сотрудник");
    Require(storage::Save("Сотрудники", {{"Наименование", Value("Иванов Иван")}}).has_value(), "сотрудник");
    Require(storage::WithTransaction([] {
              for (int i = 0; i < kInvoices; ++i) {
                auto saved = storage::Save(
                    "СчетНаОплату", {{"Дата", Value("2025-12-25 14:30:00")},
                                     {"Организация", Value(int64_t{1})},
                                     {"Контрагент", Value(int64_t{1})},
                                     {"Менеджер", Value(int64_t{i % 10 == 0 ? 1 : 2})},
                                     {"СуммаДокумента", Value(1000.0 + i)},
                                     {"Товары", Value::RecordList({{{"Товар", "1"}, {"Количество", 2.0}, {"Цена", 10.0}}})}});
                if (!saved) return Status(std::unexpected(saved.error()));
              }
              return Ok();
            }).has_value(),
            "счета");
  }
  static web::Router routes, hello;
  web::RegisterRoutes(routes);
  hello.Handle("/", [](const web::WebRequest&, httplib::Response& response) {
    response.set_content("Hello, World!", "text/plain");
  });
  // The same server answering a body of ?bytes=N: the library's limit for a response as large
  // as a page, whatever the page does to make it.
  hello.Handle("/sized", [](const web::WebRequest& request, httplib::Response& response) {
    static const std::string body(1 << 20, 'x');
    size_t bytes = std::min<size_t>(std::strtoull(request.http.get_param_value("bytes").c_str(), nullptr, 10), body.size());
    response.set_content(body.data(), bytes, "text/html; charset=utf-8");
  });
  static std::thread vorn_thread, hello_thread;
  static std::unique_ptr<web::WebServer> vorn_server, hello_server;
  int vorn_port = Serve(routes, vorn_thread, vorn_server);
  int hello_port = Serve(hello, hello_thread, hello_server);
  auto admin = web::Sessions().CreateSession("admin");
  auto manager = web::Sessions().CreateSession("manager");
  Require(admin && manager, "сеансы");
  std::cout << "vorn " << vorn_port << "\nhello " << hello_port << "\nadmin " << *admin << "\nmanager " << *manager
            << std::endl;
  // The log of the requests goes where VORN_BENCH_LOG says (/dev/null when unset).
  bench::QuietStdout log_target;
  vorn_thread.join();
  return 0;
}

}  // namespace
}  // namespace vorn

int main() { return vorn::Main(); }
