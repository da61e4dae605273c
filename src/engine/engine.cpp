#include "engine/engine.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <cstring>

#include <fmt/format.h>

#include "core/log.h"
#include "engine/scheduler.h"

namespace vorn {
namespace {
std::atomic<Engine*> process_engine{nullptr};
}

Engine NewEngine(Registry& registry) { return Engine{registry, Scheduler{}}; }
Engine* ProcessEngine() { return process_engine.load(); }
void SetProcessEngine(Engine* engine) { process_engine.store(engine); }

Status Engine::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  if (in) buffer << in.rdbuf();
  if (!in || in.bad()) {
    std::string reason = std::strerror(errno);
    return Fail(fmt::format("не удалось прочитать файл {}: {}", path, reason));
  }
  std::string text = buffer.str();
  // The same stamp for the load line and the success line.
  std::string loading = StampedLine("ENGINE", fmt::format("Загрузка файла: {} ({} байт)", path, text.size()));
  PrintLine(loading);

  auto parser = registry.GetParser();
  if (!parser) return Fail("синтаксический анализатор не зарегистрирован");
  if (auto parsed = parser->Parse(text); !parsed) return parsed;

  auto errors = parser->Errors();
  if (errors.empty()) {
    std::string stamp = loading.substr(0, loading.find("] [") + 1);
    PrintLine(stamp + " [\x1b[34mENGINE\x1b[0m] " + fmt::format("Файл {} успешно обработан.", path));
    return Ok();
  }
  LogPlain("Engine", fmt::format("Обнаружены ошибки при разборе {}:", path));
  for (const auto& error : errors) PrintLine("  - " + error);
  return Fail("ошибки синтаксического анализа");
}

void Engine::Run() {
  auto storage = registry.GetStorage();
  if (!storage) {
    LogPlain("Engine", "Критическая ошибка: Сервис хранения не зарегистрирован");
    return;
  }
  std::vector<ObjectMetadata> objects;
  for (const char* type : {object_type::kCollection, object_type::kDocument, object_type::kRegister,
                           object_type::kAccJournal, object_type::kChartOfAccounts}) {
    auto group = registry.GetAllByType(type);
    objects.insert(objects.end(), group.begin(), group.end());
  }
  if (auto synced = storage->SyncSchema(objects); !synced)
    LogPlain("Engine", "Ошибка синхронизации схемы: " + synced.error().message);
  scheduler = NewScheduler();
  scheduler.Start(registry);
  LogStamped("ENGINE", "Система готова к работе.");
}

}  // namespace vorn
