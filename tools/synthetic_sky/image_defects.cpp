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
  std::vector<std::size_t> valued;  // the pixels that are not blank
  for (std::size_t i = 0; i < adu.size(); ++i)
    if (!std::isnan(adu[i])) valued.push_back(i);
  const auto wanted =
      static_cast<std::size_t>(std::nearbyint(o.outsideUnit * static_cast<double>(adu.size())));
  const std::size_t count = std::min(wanted, valued.size());
  if (count == 0) return pixels;
  std::uint64_t state = seed ^ 0x5DEECE66Dull;
  const auto off = [&] { return 0.0001 + 0.0009 * unitRandom(state); };
  // Above 1: the brightest pixels, the cores of the brightest stars.
  const std::size_t above = count / 2;
  std::partial_sort(
      valued.begin(), valued.begin() + static_cast<std::ptrdiff_t>(above), valued.end(),
      [&](std::size_t a, std::size_t b) { return adu[a] > adu[b] || (adu[a] == adu[b] && a < b); });
  std::vector<bool> taken(adu.size(), false);
  for (std::size_t k = 0; k < above; ++k) {
    taken[valued[k]] = true;
    pixels.push_back({valued[k], 1.0 + off()});
  }
  // Below 0: pixels anywhere else, at random.
  while (pixels.size() < count) {
    const std::size_t i = valued[above + nextRandom(state) % (valued.size() - above)];
    if (taken[i]) continue;
    taken[i] = true;
    pixels.push_back({i, -off()});
  }
  std::sort(pixels.begin(), pixels.end());
  return pixels;
}

}  // namespace vellumar::synthetic
