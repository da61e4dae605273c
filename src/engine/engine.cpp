/*
 * Loads the configuration file and brings the loaded model to life. LoadFile checks that the path
 * is a regular file before reading it, hands the text to the registry's parser, and collects the
 * reading failure or the parser's errors and warnings in lastLoad. Every exit of LoadFile goes
 * through the same closing step, which flags a registry with no user who can sign in and logs the
 * counts. Run then synchronises the schema of the stored object kinds and starts a new scheduler.
 * The process-wide engine pointer is kept apart so the route table can reach it.
 */
#include "engine/engine.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <sstream>
#include <cstring>

#include <fmt/format.h>

#include "core/log.h"
#include "core/utf8_path.h"
#include "engine/scheduler.h"

namespace vorn {
namespace {
// Atomic so that a pointer stored by start-up code can be loaded from other threads without a data
// race.
std::atomic<Engine*> process_engine{nullptr};
}

Engine NewEngine(Registry& registry) { return Engine{registry, Scheduler{}}; }
Engine* ProcessEngine() { return process_engine.load(); }
void SetProcessEngine(Engine* engine) { process_engine.store(engine); }

namespace {

// The whole file, when it is a regular file (after symbolic links) that can be read.
Result<std::string> readConfiguration(const std::string& path) {
  const auto fail = [&path](const std::string& reason) {
    return Fail(fmt::format("не удалось прочитать файл {}: {}", path, reason));
  };
  std::error_code code;
  const auto status = std::filesystem::status(PathFromUtf8(path), code);
  // A missing file is checked before the general error test so it gets its own reason; when no
  // error code came with it, the ENOENT text stands in.
  if (status.type() == std::filesystem::file_type::not_found)
    return fail(code ? code.message() : std::generic_category().message(ENOENT));
  if (code) return fail(code.message());
  // Directories and anything else that is not a regular file (pipes, devices) are refused before
  // any open, so reading never blocks on them.
  if (status.type() == std::filesystem::file_type::directory) return fail("это папка, а не файл");
  if (status.type() != std::filesystem::file_type::regular) return fail("это не обычный файл");
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  std::stringstream buffer;
  if (in) buffer << in.rdbuf();
  // An unopened or failed stream reports the C library's errno text.
  if (!in || in.bad()) return fail(std::strerror(errno));
  return buffer.str();
}

// Whether some declared user can sign in: the login page refuses a user without a password.
bool anyUserCanSignIn(const Registry& registry) {
  for (const auto& [login, user] : registry.Users())
    if (!login.empty() && !user.Password.empty()) return true;
  return false;
}

}  // namespace

Status Engine::LoadFile(const std::string& path) {
  // Reset at the start so a failed load never shows the errors of an earlier one.
  lastLoad = LoadReport{path, {}, {}, {}};
  // The counts of the load, and the warning of a registry nobody can use, close every load.
  const auto finish = [this, &path](Status status) {
    // Runs on every return path, success or failure, so the critical warning and the summary line
    // always close a load.
    if (!anyUserCanSignIn(registry)) {
      std::string message = "В конфигурации нет ни одного пользователя с паролем: войти в систему не сможет никто";
      LogStamped("CRITICAL", message);
      lastLoad.critical.push_back(std::move(message));
    }
    LogStamped("ENGINE", fmt::format("Итог загрузки {}: ошибок {}, предупреждений {}", path, lastLoad.errors.size(),
                                     lastLoad.warnings.size()));
    return status;
  };

  auto text = readConfiguration(path);
  if (!text) {
    lastLoad.errors.push_back(text.error().message);
    // Even a file that cannot be read goes through finish, so the summary and the sign-in check
    // still appear.
    return finish(std::unexpected(text.error()));
  }
  // The same stamp for the load line and the success line.
  std::string loading = StampedLine("ENGINE", fmt::format("Загрузка файла: {} ({} байт)", path, text->size()));
  PrintLine(loading);

  auto parser = registry.GetParser();
  if (!parser) {
    lastLoad.errors.push_back("синтаксический анализатор не зарегистрирован");
    return finish(Fail("синтаксический анализатор не зарегистрирован"));
  }
  if (auto parsed = parser->Parse(*text); !parsed) {
    lastLoad.errors.push_back(parsed.error().message);
    return finish(parsed);
  }

  // The parser's collected errors replace the list, so a parse that returns success can still
  // leave the load failed here.
  lastLoad.errors = parser->Errors();
  lastLoad.warnings = parser->Warnings();
  if (lastLoad.errors.empty()) {
    // Keeps the loading line up to and including the first "]" that is followed by " [", so the
    // success line carries the same stamp.
    std::string stamp = loading.substr(0, loading.find("] [") + 1);
    PrintLine(stamp + " [\x1b[34mENGINE\x1b[0m] " + fmt::format("Файл {} успешно обработан.", path));
    return finish(Ok());
  }
  LogPlain("Engine", fmt::format("Обнаружены ошибки при разборе {}:", path));
  for (const auto& error : lastLoad.errors) PrintLine("  - " + error);
  return finish(Fail("ошибки синтаксического анализа"));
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
  // A schema failure is only logged; the scheduler is still started.
  if (auto synced = storage->SyncSchema(objects); !synced)
    LogPlain("Engine", "Ошибка синхронизации схемы: " + synced.error().message);
  // Assigning a fresh scheduler replaces whatever a previous Run started.
  scheduler = NewScheduler();
  scheduler.Start(registry);
  LogStamped("ENGINE", "Система готова к работе.");
}

}  // namespace vorn
