#include <csignal>
#include <cstdlib>
#include <thread>

#include "core/log.h"
#include "platform/status_window.h"

namespace vorn {
namespace {
sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

void PrepareStatusWindow() {
  sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void RunStatusWindow(const std::string& url) {
  PrintLine("Интерфейс VORN доступен по адресу " + url + " — нажмите Ctrl+C, чтобы завершить работу.");
  sigset_t set = TerminationSignals();
  int signal = 0;
  sigwait(&set, &signal);
  // A second Ctrl+C or SIGTERM while the work runs ends the process at once.
  std::thread([set] {
    int again = 0;
    sigwait(&set, &again);
    std::_Exit(1);
  }).detach();
  ShutDown();
}

}  // namespace vorn
