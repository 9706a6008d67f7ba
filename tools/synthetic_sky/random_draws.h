// The generator's seeded random draws: one stream per purpose, each from
// the field's seed, so that adding a stream never changes what another
// draws.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>

namespace vellumar::synthetic {

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  double uniform(double a, double b) {
    return a + (b - a) * (static_cast<double>(engine_() >> 11) * 0x1.0p-53);
  }
  double gaussian() {
    const double u1 = 1.0 - uniform(0.0, 1.0);  // in (0, 1]
    const double u2 = uniform(0.0, 1.0);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }
  bool coin() { return (engine_() >> 63) != 0; }
  std::size_t index(std::size_t n) { return static_cast<std::size_t>((engine_() >> 11) % n); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace vellumar::synthetic
