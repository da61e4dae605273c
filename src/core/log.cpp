#include "core/log.h"
#include "core/log_writer.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/datetime.h"
#include "core/log_output.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

// How long a line may wait in the buffer before the writer puts it out.
constexpr auto kBatchDelay = 50ms;
// Unwritten bytes that wake the writer at once.
constexpr size_t kEagerBytes = 256 * 1024;
// Unwritten bytes past which callers wait for the writer instead of growing the buffer.
constexpr size_t kMaxBytes = 8 * 1024 * 1024;

struct LogState {
  // Guards `pending` and the flags. Held only to append or to take the buffer.
  std::mutex mu;
  // Held while a taken buffer is written, so buffers leave in the order they were taken.
  std::mutex out_mu;
  std::condition_variable wake;     // the writer waits for lines
  std::condition_variable drained;  // callers wait while the buffer is full
  std::string pending;
  // The buffer written last, emptied: the next one to fill, so that a buffer does not grow
  // from nothing after every write.
  std::string spare;
  bool writer_running = false;
  bool immediate = false;
};

// Never destroyed: threads may still log while static objects are torn down at exit.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

// Takes what is buffered and writes it, behind any buffer taken before.
void WriteOut(LogState& s) {
  std::lock_guard out(s.out_mu);
  std::string chunk;
  {
    std::lock_guard lock(s.mu);
    chunk.swap(s.pending);
    s.pending.swap(s.spare);
  }
  s.drained.notify_all();
  log_output::WriteStdout(chunk.data(), chunk.size());
  // The room of a burst (up to kMaxBytes) is not kept.
  if (chunk.capacity() > 2 * kEagerBytes) return;
  chunk.clear();
  std::lock_guard lock(s.mu);
  s.spare.swap(chunk);
}

void WriterLoop(LogState& s) {
  while (true) {
    {
      std::unique_lock lock(s.mu);
      s.wake.wait(lock, [&] { return !s.pending.empty(); });
      // Let the lines of one piece of work gather into one write.
      s.wake.wait_for(lock, kBatchDelay, [&] { return s.pending.size() >= kEagerBytes; });
    }
    WriteOut(s);
  }
}

void WriteOutOnExit() { FlushLog(); }

// Best effort from a signal handler: takes the locks only when they come free within a
// short while (the interrupted thread may hold them), then writes what is buffered.
void WriteOutFromSignal() {
  LogState& s = State();
  auto take = [](std::mutex& mu) {
    for (int i = 0; i < 200; ++i) {
      if (mu.try_lock()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  bool out = take(s.out_mu);
  bool locked = take(s.mu);
  log_output::WriteStdout(s.pending.data(), s.pending.size());
  s.pending.clear();
  if (locked) s.mu.unlock();
  if (out) s.out_mu.unlock();
}

// A forked child has no writer thread and must not repeat the parent's unwritten lines.
void BeforeFork() {
  State().out_mu.lock();
  State().mu.lock();
}
void AfterForkInParent() {
  State().mu.unlock();
  State().out_mu.unlock();
}
void AfterForkInChild() {
  LogState& s = State();
  s.pending.clear();
  s.writer_running = false;
  s.mu.unlock();
  s.out_mu.unlock();
}

// Called with `s.mu` held.
void StartWriter(LogState& s) {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(WriteOutOnExit);
    log_output::InstallEndHooks({WriteOutFromSignal, BeforeFork, AfterForkInParent, AfterForkInChild});
  });
  std::thread([&s] { WriterLoop(s); }).detach();
  s.writer_running = true;
}

// Buffers one line made of `pieces` followed by `more`, so that a line is put together in the
// buffer itself.
void Append(std::initializer_list<std::string_view> pieces, std::initializer_list<std::string_view> more = {}) {
  LogState& s = State();
  std::unique_lock lock(s.mu);
  if (s.immediate) {
    lock.unlock();
    std::lock_guard out(s.out_mu);
    std::string text;
    {
      std::lock_guard again(s.mu);
      text.swap(s.pending);
    }
    for (std::string_view piece : pieces) text.append(piece);
    for (std::string_view piece : more) text.append(piece);
    text += '\n';
    log_output::WriteStdout(text.data(), text.size());
    return;
  }
  if (!s.writer_running) StartWriter(s);
  if (s.pending.size() >= kMaxBytes) {
    s.wake.notify_one();
    s.drained.wait(lock, [&] { return s.pending.size() < kMaxBytes; });
  }
  const bool was_empty = s.pending.empty();
  const size_t before = s.pending.size();
  for (std::string_view piece : pieces) s.pending.append(piece);
  for (std::string_view piece : more) s.pending.append(piece);
  s.pending += '\n';
  if (was_empty || (before < kEagerBytes && s.pending.size() >= kEagerBytes)) s.wake.notify_one();
}

const char* TagColour(std::string_view tag) {
  static const std::unordered_map<std::string_view, const char*> colours = {
      {"ENGINE", "34"},   {"PARSER OK", "32"}, {"PARSER WARN", "33"}, {"STORAGE", "36"},
      {"SYS", "90"},      {"INFO", "32"},      {"DEBUG", "33"},       {"CRON", "35"},
      {"CRON OK", "32"},  {"ERROR", "31"},     {"LOGIC ERROR", "31"}, {"CRITICAL", "31"},
      {"CRON ERROR", "31"}, {"CRASH", "31"},
  };
  auto it = colours.find(tag);
  return it == colours.end() ? "0" : it->second;
}

// Appends the time stamp and the coloured tag that open a stamped line.
void AppendStamp(std::string& line, std::string_view tag) {
  using std::chrono::floor;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto whole = floor<std::chrono::seconds>(since_epoch);
  const int64_t second = whole.count();
  // The local time of a second is worked out once: lines come many to a second.
  thread_local int64_t stamped_second = std::numeric_limits<int64_t>::min();
  thread_local std::string second_text;
  if (second != stamped_second) {
    second_text = FormatDateTime(LocalTime(second), "%Y-%m-%d %H:%M:%S");
    stamped_second = second;
  }
  line += "[\x1b[36m";
  line += second_text;
  if (tag == "SYS" || tag == "DEBUG") {
    const auto ms = static_cast<int>(floor<std::chrono::milliseconds>(since_epoch - whole).count());
    line += '.';
    line += static_cast<char>('0' + ms / 100);
    line += static_cast<char>('0' + ms / 10 % 10);
    line += static_cast<char>('0' + ms % 10);
  }
  line += "\x1b[0m] [\x1b[";
  line += TagColour(tag);
  line += 'm';
  line += tag;
  line += "\x1b[0m] ";
}

}  // namespace

std::string StampedLine(std::string_view tag, std::string_view message) {
  std::string line;
  line.reserve(48 + tag.size() + message.size());
  AppendStamp(line, tag);
  line += message;
  return line;
}

void PrintLine(std::string_view line) { Append({line}); }

void LogStamped(std::string_view tag, std::string_view message) { LogStamped(tag, {message}); }

void LogStamped(std::string_view tag, std::initializer_list<std::string_view> pieces) {
  thread_local std::string stamp;
  stamp.clear();
  AppendStamp(stamp, tag);
  Append({stamp}, pieces);
}

void LogPlain(std::string_view tag, std::string_view message) { Append({"[", tag, "] ", message}); }

void FlushLog() { WriteOut(State()); }

void SetLogImmediate(bool immediate) {
  LogState& s = State();
  {
    std::lock_guard lock(s.mu);
    s.immediate = immediate;
  }
  if (immediate) FlushLog();
}

}  // namespace vorn
