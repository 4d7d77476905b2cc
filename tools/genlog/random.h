// A small, fast random source whose sequence is the same on every platform
// and compiler (the standard distributions are not), so a seed always gives
// the same log.
#pragma once

#include <cstdint>

namespace genlog {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed ^ 0x5DEECE66DA3B7C1Full) {}

  // splitmix64
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
  }
  // lo to hi, both included.
  int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint32_t>(hi - lo + 1))); }
  // True with a chance of per_million / 1000000.
  bool chance(std::uint32_t per_million) { return below(1000000) < per_million; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<std::uint32_t>(N))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace genlog
