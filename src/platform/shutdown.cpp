// The orderly end of the process, shared by every platform's status window.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "core/log.h"
#include "core/log_writer.h"
#include "platform/status_window.h"

namespace vorn {
namespace {

// Guards the shutdown work and its limit, which SetShutdown and ShutDown may reach from different
// threads.
std::mutex shutdown_mu;
std::function<void()> shutdown_work;
std::chrono::seconds shutdown_limit{10};

}  // namespace

void SetShutdown(std::function<void()> work, std::chrono::seconds limit) {
  std::lock_guard lock(shutdown_mu);
  shutdown_work = std::move(work);
  shutdown_limit = limit;
}

void ShutDown() {
  std::function<void()> work;
  std::chrono::seconds limit;
  {
    std::lock_guard lock(shutdown_mu);
    // The work is taken out and replaced by null, so a later call finds no work and goes straight
    // to exit 0.
    work = std::exchange(shutdown_work, nullptr);
    limit = shutdown_limit;
  }
  if (work) {
    // Watchdog: if the work has not returned after `limit`, it flushes and ends the process with
    // status 1.
    std::thread([limit] {
      std::this_thread::sleep_for(limit);
      LogPlain("Сервер", "Завершение не уложилось в отведённое время: работа прервана.");
      FlushLog();
      std::fflush(stdout);
      std::_Exit(1);
    }).detach();
    work();
  }
  FlushLog();
  std::fflush(stdout);
  // _Exit skips atexit handlers and static destructors, so the log and stdout are flushed first.
  std::_Exit(0);
}

}  // namespace vorn
