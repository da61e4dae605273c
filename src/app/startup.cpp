#include "app/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>

#include <fmt/format.h>

#include "core/embedded.h"
#include "core/log.h"
#include "storage/storage.h"

namespace vorn::app {
namespace fs = std::filesystem;
namespace {

// Missing only when the status query says so; any other status error counts as existing.
bool Missing(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

void LogStandardError(const std::string& message) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
  std::cerr << stamp << ' ' << message << std::endl;
}

Status WriteNewFile(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return Fail(fmt::format("open {}: {}", path.string(), std::strerror(errno)));
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      std::string reason = std::strerror(errno);
      ::close(fd);
      return Fail(fmt::format("write {}: {}", path.string(), reason));
    }
    written += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return Fail(fmt::format("close {}: {}", path.string(), std::strerror(errno)));
  return Ok();
}

}  // namespace

std::string PathText(const fs::path& base, const fs::path& relative) { return (base / relative).string(); }

void PrepareEnvironment(const fs::path& base) {
  if (Missing(base / kDataDir)) {
    LogPlain("Init", "Создание папки данных...");
    ::mkdir((base / kDataDir).c_str(), 0755);
  }
  if (Missing(base / kConfigDir)) {
    LogPlain("Init", "Создание папки конфигурации...");
    ::mkdir((base / kConfigDir).c_str(), 0755);
  }
  if (Missing(base / kDataDir / kDatabaseFile))
    LogPlain("Init", "База данных не обнаружена. Она будет создана автоматически.");

  const fs::path config = base / kConfigDir / kConfigFile;
  if (!Missing(config)) return;
  LogPlain("Init", "Конфигурация не найдена. Создание main.vorn из вшитого шаблона...");
  auto text = FindEmbedded(default_config::Files(), kConfigFile);
  auto written = WriteNewFile(config, text.value_or(std::string_view{}));
  if (written)
    LogPlain("Init", fmt::format("Файл {} успешно восстановлен.", (fs::path(kConfigDir) / kConfigFile).string()));
  else
    LogStandardError("[Ошибка] Не удалось создать файл конфигурации: " + written.error().message);
}

bool OpenDatabase(const fs::path& base) {
  auto connected = storage::Connect(PathText(base, fs::path(kDataDir) / kDatabaseFile));
  if (!connected) LogPlain("Сервер", "Критическая ошибка инициализации БД: " + connected.error().message);
  return connected.has_value();
}

bool LoadConfiguration(Engine& engine, const fs::path& base) {
  auto loaded = engine.LoadFile(PathText(base, fs::path(kConfigDir) / kConfigFile));
  if (!loaded) {
    LogPlain("Сервер", "Ошибка загрузки конфигурации: " + loaded.error().message);
    LogPlain("Сервер", "ПРЕДУПРЕЖДЕНИЕ: Система запущена в ограниченном режиме из-за ошибок в DSL.");
    return false;
  }
  engine.Run();
  LogPlain("Registry", "Зарегистрированные объекты:");
  bool any = false;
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
