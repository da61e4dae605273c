/*
 * Loads a configuration file into a fresh registry and engine, prints the load report's errors,
 * warnings and critical remarks, and returns 0 only when there are neither errors nor critical
 * remarks.
 */
#include "app/check_configuration.h"

#include <fmt/format.h>

#include "app/startup.h"
#include "core/log.h"
#include "engine/engine.h"

namespace vorn::app {

int CheckConfigurationFile(const std::string& path) {
  Registry registry;
  RegisterComponents(registry);
  Engine engine = NewEngine(registry);
  (void)engine.LoadFile(path);
  const LoadReport& report = engine.lastLoad;

  PrintLine("");
  PrintLine(fmt::format("Проверка файла {}:", path));
  for (const auto& error : report.errors) PrintLine("  ОШИБКА: " + error);
  for (const auto& warning : report.warnings) PrintLine("  ПРЕДУПРЕЖДЕНИЕ: " + warning);
  for (const auto& critical : report.critical) PrintLine("  КРИТИЧНО: " + critical);
  const bool usable = report.errors.empty() && report.critical.empty();
  // Errors win in the summary, so a file with both errors and critical remarks is reported as not
  // loading; critical remarks alone mean it loads but nobody can sign in; warnings never change
  // the exit status.
  PrintLine(fmt::format("Ошибок: {}, предупреждений: {}. {}", report.errors.size(), report.warnings.size(),
                        !report.errors.empty()  ? "Файл не загрузится: система запустится в ограниченном режиме."
                        : !usable               ? "Файл загрузится, но войти в систему не сможет никто."
                        : report.warnings.empty() ? "Файл загрузится без замечаний."
                                                  : "Файл загрузится; проверьте предупреждения."));
  return usable ? 0 : 1;
}

}  // namespace vorn::app
