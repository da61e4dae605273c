#pragma once
// Sends standard output to /dev/null while alive: the system logs lines per record and per
// statement, which would otherwise add console time to the figures.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "core/log_writer.h"

namespace vorn::bench {

class QuietStdout {
 public:
  QuietStdout() {
    FlushLog();
    std::cout.flush();
    saved_ = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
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
