#pragma once
// Benchmark fixtures that fill a database of a given size, one at a time: the registry holds
// one set of objects, so asking for another size drops the fixture before making the new one.
#include <cstdint>
#include <memory>

namespace vorn::bench {

// `Fixture` is made from its size and keeps it as `per_item`.
template <typename Fixture>
Fixture& FixtureOfSize(int64_t per_item) {
  static std::unique_ptr<Fixture> fixture;
  if (!fixture || fixture->per_item != per_item) {
    fixture.reset();
    fixture = std::make_unique<Fixture>(per_item);
  }
  return *fixture;
}

}  // namespace vorn::bench
