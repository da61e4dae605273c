// VORN: the entry point. Runs the start-up sequence in the current directory, then serves
// the browser interface until the process is ended.
#include <ctime>

#include <fmt/format.h>

#include "app/startup.h"
#include "core/log.h"
#include "core/uptime.h"
#include "platform/status_window.h"
#include "storage/storage.h"
#include "web/server.h"

int main() {
  using namespace vorn;
  RecordStartTime();
  PrepareStatusWindow();
  app::RegisterComponents(GlobalRegistry());

  app::PrepareEnvironment(".");
  if (!app::OpenDatabase(".")) return 1;

  static Engine engine = NewEngine(GlobalRegistry());
  SetProcessEngine(&engine);
  GlobalRegistry().RegisterStorage(std::make_shared<storage::SqliteStorage>());
  app::LoadConfiguration(engine, ".");

  static web::Router routes;
  web::RegisterRoutes(routes);
  const std::string url = fmt::format("http://localhost:{}", app::kPort);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
  PrintLine(fmt::format("[{}] Сервер запущен на {}", clock, url));
  web::StartServer(routes, app::kPort);
  RunStatusWindow(url);
}
