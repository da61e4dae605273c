// Serving a static file over loopback keep-alive connections, as the browser interface
// serves its styles and scripts.
//  - Without arguments: Google Benchmark cases (one keep-alive client; 64 clients at once).
//  - With --serve: serves the route table on a free loopback port, prints "port N" and
//    runs until killed; bench/web_load.sh points wrk at it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <thread>

#include <httplib.h>

#include "web/router.h"
#include "web/server.h"

namespace vorn {
namespace {

constexpr const char* kFile = "/static/css/main.css";

// One server for the whole run.
struct Served {
  web::Router routes;
  std::unique_ptr<web::WebServer> server;
  std::thread thread;
  int port = 0;

  Served() {
    web::RegisterRoutes(routes);
    server = std::make_unique<web::WebServer>(routes);
    port = server->Bind("127.0.0.1", 0).value_or(0);
    thread = std::thread([this] { server->Serve(); });
    while (!server->Running()) std::this_thread::yield();
  }
  ~Served() {
    server->Stop();
    if (thread.joinable()) thread.join();
  }
};

Served& Server() {
  static Served served;
  return served;
}

void BM_StaticFileKeepAlive(benchmark::State& state) {
  httplib::Client client("127.0.0.1", Server().port);
  client.set_keep_alive(true);
  size_t bytes = 0;
  for (auto _ : state) {
    auto answer = client.Get(kFile);
    if (!answer || answer->status != 200) {
      state.SkipWithError("request failed");
      break;
    }
    bytes += answer->body.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_StaticFileKeepAlive)->UseRealTime();

// 64 clients, each on its own keep-alive connection: every one must be served.
void BM_StaticFile64Clients(benchmark::State& state) {
  httplib::Client client("127.0.0.1", Server().port);
  client.set_keep_alive(true);
  client.set_read_timeout(10, 0);
  for (auto _ : state) {
    auto answer = client.Get(kFile);
    if (!answer || answer->status != 200) {
      std::cerr << (answer ? std::to_string(answer->status) : httplib::to_string(answer.error())) << std::endl;
      state.SkipWithError("a client was not served");
      break;
    }
  }
}
BENCHMARK(BM_StaticFile64Clients)->Threads(64)->UseRealTime();

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) {
    std::cout << "port " << vorn::Server().port << std::endl;
    vorn::Server().thread.join();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
