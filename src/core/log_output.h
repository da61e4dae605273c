#pragma once
// What the buffered log writer (log.cpp) needs of the platform: writing to standard output
// and writing the buffer out when the process ends abnormally.
#include <cstddef>

namespace vorn::log_output {

// Puts `data` on standard output whole; gives up only when standard output is gone.
void WriteStdout(const char* data, size_t size);

struct EndHooks {
  void (*from_fatal_signal)();  // best effort, called inside a signal handler
  void (*before_fork)();
  void (*after_fork_in_parent)();
  void (*after_fork_in_child)();
};

// Called once, when the writer starts: `from_fatal_signal` runs before a fatal signal that
// has no handler of its own ends the process; the fork hooks where processes fork.
void InstallEndHooks(const EndHooks& hooks);

}  // namespace vorn::log_output
