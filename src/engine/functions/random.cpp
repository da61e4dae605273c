#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

#include "engine/expression.h"
#include "engine/functions/functions.h"

namespace vorn::functions {
namespace {

// The process-wide generator, seeded once with the current time in nanoseconds and shared
// by every thread under its lock.
double NextUniform() {
  static std::mutex mu;
  static std::mt19937_64 generator(
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch() / std::chrono::nanoseconds(1)));
  static std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::lock_guard lock(mu);
  double r = uniform(generator);
  return r < 1.0 ? r : std::nextafter(1.0, 0.0);  // the distribution may round up to 1
}

double Bound(const Value& value) { return parseNumber(ToText(value)).value_or(0); }

}  // namespace

// СЛУЧАЙНОЕ([low,] [high]): a whole number drawn from [low, high), 0 and 100 by default.
Result<Value> Random(Context&, const Args& args) {
  double a = 0, b = 100;
  if (args.size() == 1) b = Bound(args[0]);
  if (args.size() >= 2) {
    a = Bound(args[0]);
    b = Bound(args[1]);
  }
  double low = std::min(a, b), high = std::max(a, b);
  return Value(std::trunc(low + NextUniform() * (high - low)));
}

}  // namespace vorn::functions
