#pragma once
// Limits of configured logic, in one place. Each protects the process from a configuration
// (or an outside address) that would otherwise exhaust its stack, its time or its memory.
#include <chrono>
#include <cstddef>

namespace vorn::limits {

// Procedures calling procedures (ВЫЗВАТЬ), counted per thread.
inline constexpr int kMaxProcedureDepth = 64;
// Statement lists inside statement lists (ЕСЛИ, ЦИКЛ, ПОПЫТКА and procedure bodies), per thread.
inline constexpr int kMaxStatementNesting = 200;
// Recursive steps of one expression evaluation (each split at an operator is one step).
inline constexpr int kMaxExpressionDepth = 400;

// HTTP_ЗАПРОС: time to establish the connection, time for the whole exchange, answer size.
inline constexpr std::chrono::milliseconds kHttpConnectTimeout{10'000};
inline constexpr std::chrono::milliseconds kHttpTotalTimeout{30'000};
inline constexpr std::size_t kHttpMaxAnswerBytes = 10 * 1024 * 1024;

// Outside JSON (answers of HTTP_ЗАПРОС) nested deeper than this is refused.
inline constexpr int kMaxJsonDepth = 256;

// НАЙТИ_ВСЕ returns at most this many records.
inline constexpr int kFindAllPageSize = 1000;

// Counts one level of a nesting (held in a thread_local counter) for as long as it lives.
class ScopedDepth {
 public:
  explicit ScopedDepth(int& depth) : depth_(depth) { ++depth_; }
  ~ScopedDepth() { --depth_; }
  ScopedDepth(const ScopedDepth&) = delete;
  ScopedDepth& operator=(const ScopedDepth&) = delete;
  bool Exceeds(int limit) const { return depth_ > limit; }

 private:
  int& depth_;
};

}  // namespace vorn::limits
