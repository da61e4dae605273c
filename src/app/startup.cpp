/*
 * Runs the start-up steps against a base folder and logs failures instead of throwing.
 * PrepareEnvironment creates the data and configuration folders, and writes the embedded default
 * configuration only when the file is missing. OpenDatabase connects storage to the file under the
 * data folder, so it belongs after PrepareEnvironment. LoadConfiguration loads and runs the
 * engine, indexes row-condition columns and lists what was registered. The two bool steps report
 * success, so the caller can choose to stop or to run in limited mode.
 */
#include "app/startup.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>

#include <fmt/format.h>

#include "core/embedded.h"
#include "core/log.h"
#include "core/utf8_path.h"
#include "platform/files.h"
#include "storage/storage.h"
#include "web/access.h"

namespace vorn::app {
namespace fs = std::filesystem;
namespace {

// Writes straight to std::cerr with a local time stamp, so it does not go through the buffered
// LogPlain path.
void LogStandardError(const std::string& message) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
  std::cerr << stamp << ' ' << message << std::endl;
}

Status WriteNewFile(const fs::path& path, std::string_view bytes) {
  int fd = platform::CreateNewFile(path, 0644);
  if (fd < 0) return Fail(fmt::format("open {}: {}", Utf8FromPath(path), std::strerror(errno)));
  if (!platform::WriteAll(fd, bytes)) {
    // errno is saved before CloseFile, which may change it, so the error reports the write's own
    // failure.
    std::string reason = std::strerror(errno);
    platform::CloseFile(fd);
    return Fail(fmt::format("write {}: {}", Utf8FromPath(path), reason));
  }
  if (!platform::CloseFile(fd)) return Fail(fmt::format("close {}: {}", Utf8FromPath(path), std::strerror(errno)));
  return Ok();
}

}  // namespace

std::string PathText(const fs::path& base, const fs::path& relative) { return Utf8FromPath(base / relative); }

void PrepareEnvironment(const fs::path& base) {
  if (platform::PathMissing(base / kDataDir)) {
    LogPlain("Init", "Создание папки данных...");
    platform::CreateFolder(base / kDataDir);
  }
  if (platform::PathMissing(base / kConfigDir)) {
    LogPlain("Init", "Создание папки конфигурации...");
    platform::CreateFolder(base / kConfigDir);
  }
  if (platform::PathMissing(base / kDataDir / kDatabaseFile))
    LogPlain("Init", "База данных не обнаружена. Она будет создана автоматически.");

  const fs::path config = base / kConfigDir / kConfigFile;
  if (!platform::PathMissing(config)) return;
  LogPlain("Init", "Конфигурация не найдена. Создание main.vorn из вшитого шаблона...");
  auto text = FindEmbedded(default_config::Files(), kConfigFile);
  // If the embedded template is absent, an empty configuration file is written.
  auto written = WriteNewFile(config, text.value_or(std::string_view{}));
  if (written)
    LogPlain("Init", fmt::format("Файл {} успешно восстановлен.", (fs::path(kConfigDir) / kConfigFile).generic_string()));
  else
    LogStandardError("[Ошибка] Не удалось создать файл конфигурации: " + written.error().message);
}

bool OpenDatabase(const fs::path& base) {
  // The database path is base joined with data/vorn.db.
  auto connected = storage::Connect(PathText(base, fs::path(kDataDir) / kDatabaseFile));
  if (!connected) LogPlain("Сервер", "Критическая ошибка инициализации БД: " + connected.error().message);
  return connected.has_value();
}

bool LoadConfiguration(Engine& engine, const fs::path& base) {
  auto loaded = engine.LoadFile(PathText(base, fs::path(kConfigDir) / kConfigFile));
  // On a load failure the engine is not run, no indexes are made and nothing is listed.
  if (!loaded) {
    LogPlain("Сервер", "Ошибка загрузки конфигурации: " + loaded.error().message);
    LogPlain("Сервер", "ПРЕДУПРЕЖДЕНИЕ: Система запущена в ограниченном режиме из-за ошибок в DSL.");
    return false;
  }
  // Run happens only after a successful load. The configuration file is then read a second time
  // for its row-condition columns; if that read gives nothing, no indexes are made.
  engine.Run();
  // Restricted lists filter on the columns of the row conditions: they get indexes.
  if (auto config = web::ReadConfigText(PathText(base, fs::path(kConfigDir) / kConfigFile)))
    storage::IndexRowConditions(web::RowConditionColumns(*config));
  LogPlain("Registry", "Зарегистрированные объекты:");
  bool any = false;
  // Collections are listed before documents. The any flag spans both types, so the empty marker
  // appears only when neither type has objects.
  for (const char* type : {object_type::kCollection, object_type::kDocument}) {
    for (const auto& object : engine.registry.GetAllByType(type)) {
      PrintLine(fmt::format("  - {} ({}) [OK]", object.Name, object.Type));
      any = true;
    }
  }
  if (!any) PrintLine("  - [РЕЕСТР ПУСТ]");
  return true;
}

}  // namespace vorn::app
