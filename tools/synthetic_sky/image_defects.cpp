#include "image_defects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellumar::synthetic {

namespace {

// SplitMix64, as for the noise.
std::uint64_t nextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double unitRandom(std::uint64_t& state) { return static_cast<double>(nextRandom(state) >> 11) * 0x1.0p-53; }

}  // namespace

void blankPixels(const FieldOptions& o, std::vector<float>& adu) {
  if (o.blankBorder <= 0 && o.blankStrip <= 0) return;
  const float blank = std::numeric_limits<float>::quiet_NaN();
  const int stripFirst = (o.width - o.blankStrip) / 2;
  const int stripEnd = stripFirst + o.blankStrip;
  for (int y = 0; y < o.height; ++y) {
    const bool borderRow = y < o.blankBorder || y >= o.height - o.blankBorder;
    float* row = adu.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(o.width);
    for (int x = 0; x < o.width; ++x)
      if (borderRow || x < o.blankBorder || x >= o.width - o.blankBorder || (x >= stripFirst && x < stripEnd))
        row[x] = blank;
  }
}

StoredPixels outsideUnitPixels(const FieldOptions& o, const std::vector<float>& adu, std::uint64_t seed) {
  StoredPixels pixels;
  std::size_t available = 0;
  for (float v : adu) available += !std::isnan(v);
  const auto wanted = static_cast<std::size_t>(std::nearbyint(o.outsideUnit * static_cast<double>(adu.size())));
  const std::size_t count = std::min(wanted, available);
  if (count == 0) return pixels;
  std::vector<bool> taken(adu.size(), false);
  std::uint64_t state = seed ^ 0x5DEECE66Dull;
  while (pixels.size() < count) {
    const std::size_t i = static_cast<std::size_t>(nextRandom(state) % adu.size());
    if (taken[i] || std::isnan(adu[i])) continue;
    taken[i] = true;
    const double off = 0.0001 + 0.0009 * unitRandom(state);
    pixels.push_back({i, pixels.size() % 2 == 0 ? -off : 1.0 + off});
  }
  std::sort(pixels.begin(), pixels.end());
  return pixels;
}

}  // namespace vellumar::synthetic
