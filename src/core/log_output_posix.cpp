#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "core/log_output.h"

namespace vorn::log_output {
namespace {

// Signals whose default action ends the process: the buffer is written out first.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void (*write_out_from_signal)() = nullptr;

void OnFatalSignal(int signal) {
  int saved = errno;
  if (write_out_from_signal) write_out_from_signal();
  errno = saved;
  // The handler was reset to the default action on entry: end the process as it would have
  // ended without it.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void WriteStdout(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {  // a non-blocking descriptor that is full
      timespec pause{0, 1'000'000};
      nanosleep(&pause, nullptr);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

void InstallEndHooks(const EndHooks& hooks) {
  write_out_from_signal = hooks.from_fatal_signal;
  for (int signal : kFatalSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO))
      continue;  // someone else handles it (or ignores it)
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
  // A forked child has no writer thread and must not repeat the parent's unwritten lines.
  pthread_atfork(hooks.before_fork, hooks.after_fork_in_parent, hooks.after_fork_in_child);
}

}  // namespace vorn::log_output
