// VORN: the entry point. Runs the start-up sequence in the current directory, then serves
// the browser interface until the process is ended. Run with one argument, the path of a
// configuration file, it only checks that file and exits (0: it loads, 1: it does not).
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/check_configuration.h"
#include "app/passwords.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/uptime.h"
#include "platform/command_line.h"
#include "platform/status_window.h"
#include "storage/storage.h"
#include "web/server.h"

int main(int argc, char** argv) {
  using namespace vorn;
  platform::UseUtf8Console();
  const std::vector<std::string> arguments = platform::Utf8Arguments(argc, argv);
  if (arguments.size() == 2 && arguments[1] == app::kHashPasswordOption)
    return app::HashPasswordCommand(std::cin, std::cout, std::cerr);
  if (arguments.size() == 2 && !arguments[1].empty() && arguments[1][0] != '-')
    return app::CheckConfigurationFile(arguments[1]);
  RecordStartTime();
  PrepareStatusWindow();
  app::RegisterComponents(GlobalRegistry());

  app::PrepareEnvironment(".");
  if (!app::OpenDatabase(".")) return 1;

  static Engine engine = NewEngine(GlobalRegistry());
  SetProcessEngine(&engine);
  GlobalRegistry().RegisterStorage(std::make_shared<storage::SqliteStorage>());
  app::LoadConfiguration(engine, ".");
  app::WarnAboutPasswords(GlobalRegistry());
  static app::DailyBackups backups;
  backups.Start();
  SetShutdown([] { app::StopServing(engine, backups); }, app::kShutdownLimit);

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
