#pragma once
// SeededRandom: a small deterministic random source (splitmix64). The same
// seed gives the same draws on every machine and standard library.
#include <cstdint>

namespace platform::ads {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {  // the next 64 random bits
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  bool chance(double p) { return unit() < p; }                             // one draw; p <= 0 never, p >= 1 always
  std::int64_t between(std::int64_t lo, std::int64_t hi) {                 // one draw; inclusive; lo when hi <= lo
    if (hi <= lo) {
      next();
      return lo;
    }
    const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<std::int64_t>(next() % span);
  }

 private:
  std::uint64_t state_;
};

}  // namespace platform::ads
