// The buffered log writer, watched from outside: each case runs in a forked child whose
// standard output is a pipe the test reads.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/log_writer.h"

namespace vorn {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct Child {
  pid_t pid = -1;
  int out = -1;   // the child's standard output
  int note = -1;  // what the child reports on its second pipe
};

// Forks a child that runs `body` with standard output on a pipe and the buffered writer on.
Child Spawn(const std::function<void(int note)>& body) {
  int out[2], note[2];
  if (pipe(out) != 0 || pipe(note) != 0) std::abort();
  FlushLog();
  std::fflush(nullptr);  // the child must not write the test runner's own buffered output
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    close(note[0]);
    dup2(out[1], STDOUT_FILENO);
    close(out[1]);
    SetLogImmediate(false);
    body(note[1]);
    std::exit(0);
  }
  close(out[1]);
  close(note[1]);
  return {pid, out[0], note[0]};
}

// Everything readable from `fd` until it closes, nothing arrives for `timeout_ms`, or
// `enough` bytes came.
std::string ReadUntilQuiet(int fd, int timeout_ms, size_t enough = SIZE_MAX) {
  std::string text;
  char buffer[65536];
  while (text.size() < enough) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) break;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

int WaitStatus(const Child& child) {
  close(child.out);
  close(child.note);
  int status = 0;
  waitpid(child.pid, &status, 0);
  return status;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LogWriter, LinesOfManyThreadsArriveWholeAndInOrderAtExit) {
  constexpr int kThreads = 4, kLines = 3000;
  Child child = Spawn([](int) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < kLines; ++i) LogPlain("T" + std::to_string(t), "строка " + std::to_string(i));
      });
    for (auto& thread : threads) thread.join();
  });
  std::string text = ReadUntilQuiet(child.out, 30000);
  int status = WaitStatus(child);
  ASSERT_TRUE(WIFEXITED(status));
  std::vector<int> next(kThreads, 0);
  auto lines = Lines(text);
  ASSERT_EQ(lines.size(), size_t{kThreads * kLines});
  for (const auto& line : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "[T%d] строка %d", &t, &i), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(i, next[t]) << "line out of order: " << line;
    next[t] = i + 1;
  }
}

TEST(LogWriter, LineReachesOutputWhileTheProcessRuns) {
  Child child = Spawn([](int) {
    LogPlain("Init", "готово");
    pause();
  });
  std::string text = ReadUntilQuiet(child.out, 2000);
  kill(child.pid, SIGKILL);
  WaitStatus(child);
  EXPECT_EQ(text, "[Init] готово\n");
}

TEST(LogWriter, LoggingGoesOnWhileOutputIsStalled) {
  // Nobody reads the child's output until it says it is done: a pipe holds 64 KiB, the
  // lines are ten times more.
  Child child = Spawn([](int note) {
    std::string filler(200, 'x');
    for (int i = 0; i < 3500; ++i) LogPlain("Fill", filler);
    (void)!write(note, "done", 4);
  });
  std::string note = ReadUntilQuiet(child.note, 20000, 4);
  EXPECT_EQ(note, "done") << "a logging call waited for the console";
  std::string text = ReadUntilQuiet(child.out, 20000);
  WaitStatus(child);
  EXPECT_EQ(Lines(text).size(), 3500u);
}

TEST(LogWriter, BufferedLinesAreWrittenWhenTheProcessEnds) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int signal;  // 0: exits normally
  };
  std::vector<Case> cases = {
      {"exit", [] { std::exit(3); }, 0},
      {"flush then _Exit", [] { FlushLog(); std::_Exit(0); }, 0},
      {"abort", [] { std::abort(); }, SIGABRT},
      {"terminate signal", [] { kill(getpid(), SIGTERM); pause(); }, SIGTERM},
  };
  // AddressSanitizer keeps SIGSEGV to itself: it reports the fault and exits with status 1,
  // so a process built with it never dies of that signal.
  if (!kAddressSanitizer) cases.push_back({"segmentation fault", [] { std::raise(SIGSEGV); }, SIGSEGV});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Child child = Spawn([&](int) {
      for (int i = 0; i < 100; ++i) LogPlain("Last", std::to_string(i));
      c.end();
    });
    std::string text = ReadUntilQuiet(child.out, 20000);
    int status = WaitStatus(child);
    if (c.signal) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      EXPECT_TRUE(WIFEXITED(status));
    }
    auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.back(), "[Last] 99");
  }
}

}  // namespace
}  // namespace vorn
