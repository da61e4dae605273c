#pragma once
// Sends standard output to /dev/null while alive: the system logs lines per record and per
// statement, which would otherwise add console time to the figures. With VORN_BENCH_LOG
// set, to that file instead (/dev/tty under `script`: the cost of logging to a terminal).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "core/log_writer.h"

namespace vorn::bench {

class QuietStdout {
 public:
  QuietStdout() {
    FlushLog();
    std::cout.flush();
    saved_ = ::dup(1);
    const char* target = std::getenv("VORN_BENCH_LOG");
    int sink = ::open(target && *target ? target : "/dev/null", O_WRONLY);
    if (sink >= 0) {
      ::dup2(sink, 1);
      ::close(sink);
    }
  }
  ~QuietStdout() {
    FlushLog();
    std::cout.flush();
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

}  // namespace vorn::bench
