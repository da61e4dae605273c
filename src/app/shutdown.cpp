// The orderly end of the serving process.
#include <fmt/format.h>

#include "app/startup.h"
#include "core/log.h"
#include "storage/maintenance.h"
#include "storage/storage.h"
#include "web/server.h"

namespace vorn::app {

void StopServing(Engine& engine, DailyBackups& backups) {
  LogPlain("Сервер", "Завершение работы: новые запросы не принимаются, текущие завершаются...");
  // From here on neither a request nor a scheduled job starts; the ones running finish.
  web::StopAccepting();
  engine.scheduler.Stop();
  backups.Stop();
  if (!web::WaitForServerEnd(kRequestsFinishWait))
    LogPlain("Сервер", fmt::format("Не все запросы завершились за {} мс.", kRequestsFinishWait.count()));
  if (auto closed = storage::Close(); !closed)
    LogPlain("Сервер", "Ошибка закрытия базы данных: " + closed.error().message);
  LogPlain("Сервер", "Работа завершена.");
}

}  // namespace vorn::app
