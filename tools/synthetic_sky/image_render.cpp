#include "image_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace vellumar::synthetic {

namespace {

// SplitMix64: a small, fast generator; good enough for pixel noise.
class FastRandom {
 public:
  explicit FastRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

constexpr int noiseTableBits = 16;
constexpr std::size_t noiseTableSize = std::size_t{1} << noiseTableBits;

// The standard normal quantiles at (i + 0.5) / size: drawing an entry at
// random gives a Gaussian deviate (cut at about 4.3 sigma) without a
// logarithm per pixel.
const std::array<float, noiseTableSize>& normalQuantiles() {
  static const std::array<float, noiseTableSize> table = [] {
    std::array<float, noiseTableSize> t{};
    for (std::size_t i = 0; i < noiseTableSize / 2; ++i) {
      // Upper-half quantile by bisection on the tail probability.
      const double tail = (static_cast<double>(i) + 0.5) / noiseTableSize;  // P(Z > z)
      double lo = 0.0, hi = 10.0;
      for (int step = 0; step < 48; ++step) {
        const double mid = 0.5 * (lo + hi);
        if (0.5 * std::erfc(mid / std::sqrt(2.0)) > tail)
          lo = mid;
        else
          hi = mid;
      }
      const float z = static_cast<float>(0.5 * (lo + hi));
      t[noiseTableSize - 1 - i] = z;
      t[i] = -z;
    }
    return t;
  }();
  return table;
}

// Fraction of a unit Gaussian (sigma s, centre c) falling into each pixel
// first..first + n − 1 of one axis.
void pixelWeights(double centre, double sigma, int first, int n, std::vector<double>& out) {
  out.resize(static_cast<std::size_t>(n));
  const double k = 1.0 / (std::sqrt(2.0) * sigma);
  double lower = std::erf((first - 0.5 - centre) * k);
  for (int i = 0; i < n; ++i) {
    const double upper = std::erf((first + i + 0.5 - centre) * k);
    out[static_cast<std::size_t>(i)] = 0.5 * (upper - lower);
    lower = upper;
  }
}

}  // namespace

std::vector<float> renderImage(int width, int height, const SkyModel& sky, double fwhm,
                               const std::vector<StarImage>& stars, std::uint64_t seed) {
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<float> pixels(w * static_cast<std::size_t>(height));

  // Sky and noise, row by row.
  const auto& quantiles = normalQuantiles();
  FastRandom random(seed);
  std::vector<float> skyRow(w);
  for (std::size_t x = 0; x < w; ++x)
    skyRow[x] = static_cast<float>(sky.level + (width > 1 ? sky.gradient * x / (width - 1) : 0.0));
  const float sigma = static_cast<float>(sky.noise);
  for (int y = 0; y < height; ++y) {
    float* row = pixels.data() + static_cast<std::size_t>(y) * w;
    if (sigma > 0) {
      for (std::size_t x = 0; x < w; ++x)
        row[x] = skyRow[x] + sigma * quantiles[random.next() >> (64 - noiseTableBits)];
    } else {
      std::copy(skyRow.begin(), skyRow.end(), row);
    }
  }

  // Stars, each in its own stamp: the Gaussian is separable, so a stamp is
  // the outer product of two rows of pixel weights.
  const double psfSigma = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  std::vector<double> wx, wy;
  for (const StarImage& star : stars) {
    if (!(star.flux > 0)) continue;
    const double peak = star.flux / (2.0 * std::numbers::pi * psfSigma * psfSigma);
    const double reach = psfSigma * std::sqrt(2.0 * std::log(std::max(peak / 0.01, 1.0)));
    const int radius = std::clamp(static_cast<int>(std::ceil(reach)) + 1, 2, 64);
    const int cx = static_cast<int>(std::lround(star.x));
    const int cy = static_cast<int>(std::lround(star.y));
    const int x0 = std::max(cx - radius, 0), x1 = std::min(cx + radius, width - 1);
    const int y0 = std::max(cy - radius, 0), y1 = std::min(cy + radius, height - 1);
    if (x0 > x1 || y0 > y1) continue;  // wholly off the image
    pixelWeights(star.x, psfSigma, x0, x1 - x0 + 1, wx);
    pixelWeights(star.y, psfSigma, y0, y1 - y0 + 1, wy);
    for (int y = y0; y <= y1; ++y) {
      const double rowFlux = star.flux * wy[static_cast<std::size_t>(y - y0)];
      float* row = pixels.data() + static_cast<std::size_t>(y) * w;
      for (int x = x0; x <= x1; ++x)
        row[x] += static_cast<float>(rowFlux * wx[static_cast<std::size_t>(x - x0)]);
    }
  }
  return pixels;
}

}  // namespace vellumar::synthetic
