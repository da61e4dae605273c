#include <csignal>
#include <cstdio>

#include "core/log_output.h"

namespace vorn::log_output {
namespace {

// The signals the C runtime raises for a crash or an abort, and for SIGTERM.
constexpr int kFatalSignalsWindows[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGTERM};

void (*write_out_from_fatal_signal)() = nullptr;

void OnFatalSignalWindows(int signal) {
  if (write_out_from_fatal_signal) write_out_from_fatal_signal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

// Through the C runtime, which turns line feeds into the console's line ends as std::cout did.
void WriteStdout(const char* data, size_t size) {
  std::fwrite(data, 1, size, stdout);
  std::fflush(stdout);
}

void InstallEndHooks(const EndHooks& hooks) {
  write_out_from_fatal_signal = hooks.from_fatal_signal;
  for (int signal : kFatalSignalsWindows) {
    auto previous = std::signal(signal, OnFatalSignalWindows);
    if (previous != SIG_DFL) std::signal(signal, previous);  // someone else handles it
  }
}

}  // namespace vorn::log_output
