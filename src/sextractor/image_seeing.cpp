#include "sextractor/image_seeing.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>

#include "core/median.h"
#include "core/parallel_work.h"
#include "fits/image_rows.h"

namespace vellumar {

namespace {

constexpr long bandRows = 128;
constexpr long bandCount = 8;
constexpr size_t brightestStars = 60;
// A peak this many noise sigmas above the sky is bright enough to measure.
constexpr double peakSigmas = 25.0;
// The farthest a star's half maximum is looked for from its peak, pixels.
constexpr long widestHalfWidth = 40;
// The aperture of the light: 2.5 Kron radii of a Gaussian star in FWHM,
// and SExtractor's least Kron aperture radius.
constexpr double apertureWidths = 1.33;
constexpr double leastAperture = 3.5;
constexpr int subpixels = 5;  // per pixel side
constexpr double radiusStep = 0.05;

struct Peak {
  float value;
  size_t band;
  long x, y;
};

struct BandLevels {
  double median = 0;
  double threshold = 0;
};

// The sky (the median) of a tile of a band and the level a peak must pass
// there, from a sample of its pixels with a value: tiles follow a sky that
// changes across the image. The noise comes from the differences of
// neighbouring pixels, which a sloping sky leaves as they are.
constexpr long tileSide = 128;

BandLevels tileLevels(const ImageBand& band, long tx, long ty) {
  std::vector<float> sample, steps;
  sample.reserve(static_cast<size_t>(tileSide * tileSide / 5 + 1));
  steps.reserve(sample.capacity());
  const long x1 = std::min(band.width, (tx + 1) * tileSide), y1 = std::min(band.rows, (ty + 1) * tileSide);
  // Every fifth pixel of every fourth row: some 800 of a tile's pixels.
  for (long y = ty * tileSide; y < y1; y += 4)
    for (long x = tx * tileSide + (y / 4 % 5); x < x1; x += 5) {
      const float v = band.values[static_cast<size_t>(y * band.width + x)];
      if (!std::isfinite(v)) continue;
      sample.push_back(v);
      if (x + 1 < band.width) {
        const float next = band.values[static_cast<size_t>(y * band.width + x + 1)];
        if (std::isfinite(next)) steps.push_back(std::abs(next - v));
      }
    }
  BandLevels levels;
  if (sample.empty()) {
    levels.threshold = NAN;  // no peak passes
    return levels;
  }
  levels.median = medianOf(sample);
  // The difference of two pixels has sqrt(2) times their noise.
  const double sigma = 1.4826 * medianOf(steps) / std::sqrt(2.0);
  // A field without noise: any light well above the sky is a star.
  levels.threshold = levels.median + std::max(peakSigmas * sigma, 1e-3 * std::abs(levels.median) + 1e-6);
  return levels;
}

// The levels of each tile of a band, row of tiles by row of tiles.
struct TileLevels {
  long across = 0;
  std::vector<BandLevels> tiles;
  const BandLevels& at(long x, long y) const {
    return tiles[static_cast<size_t>(y / tileSide * across + x / tileSide)];
  }
};

TileLevels bandLevels(const ImageBand& band) {
  TileLevels levels;
  levels.across = (band.width + tileSide - 1) / tileSide;
  const long down = (band.rows + tileSide - 1) / tileSide;
  for (long ty = 0; ty < down; ++ty)
    for (long tx = 0; tx < levels.across; ++tx) levels.tiles.push_back(tileLevels(band, tx, ty));
  return levels;
}

// The local maxima above the threshold and below the saturation level.
void findPeaks(const ImageBand& band, size_t index, const TileLevels& levels, double saturationLevel,
               std::vector<Peak>& peaks) {
  const long w = band.width;
  auto at = [&](long x, long y) { return band.values[static_cast<size_t>(y * w + x)]; };
  for (long y = 1; y + 1 < band.rows; ++y) {
    const float* row = band.values.data() + y * w;
    // Tile by tile along the row: one threshold for each stretch.
    for (long x0 = 0; x0 < w; x0 += tileSide) {
      const double threshold = levels.at(x0, y).threshold;
      const long x1 = std::min(w - 1, x0 + tileSide);
      for (long x = std::max(1L, x0); x < x1; ++x) {
        const float v = row[x];
        if (!(v > threshold) || !(v < saturationLevel)) continue;
        // Strictly above the pixels before it, at least the pixels after it:
        // a flat top counts once.
        if (!(v > at(x - 1, y - 1) && v > at(x, y - 1) && v > at(x + 1, y - 1) && v > at(x - 1, y) &&
              v >= at(x + 1, y) && v >= at(x - 1, y + 1) && v >= at(x, y + 1) && v >= at(x + 1, y + 1)))
          continue;
        peaks.push_back({v, index, x, y});
      }
    }
  }
}

struct Measured {
  double flux;
  double radius;
};

// The distance from the peak at which the light falls to `half` along
// (dx, dy), interpolated between pixels; negative when it does not.
double halfWidthAlong(const ImageBand& band, long x, long y, long dx, long dy, double half) {
  double previous = band.values[static_cast<size_t>(y * band.width + x)];
  for (long k = 1; k <= widestHalfWidth; ++k) {
    const long px = x + k * dx, py = y + k * dy;
    if (px < 0 || py < 0 || px >= band.width || py >= band.rows) return -1;
    const double v = band.values[static_cast<size_t>(py * band.width + px)];
    if (!std::isfinite(v)) return -1;
    if (v < half) return static_cast<double>(k - 1) + (previous - half) / (previous - v);
    previous = v;
  }
  return -1;
}

bool measureStar(const ImageBand& band, const Peak& peak, double sky, double saturationLevel, Measured& out) {
  const double half = sky + 0.5 * (peak.value - sky);
  double widths = 0;
  for (auto [dx, dy] : {std::pair{-1L, 0L}, {1L, 0L}, {0L, -1L}, {0L, 1L}}) {
    const double d = halfWidthAlong(band, peak.x, peak.y, dx, dy, half);
    if (d < 0) return false;
    widths += d;
  }
  const double fwhm = 0.5 * widths;
  if (fwhm < 1.0) return false;
  const double aperture = std::max(leastAperture, apertureWidths * fwhm);
  const double ringInner = aperture + 1.5, ringOuter = ringInner + 4.0;
  const long reach = static_cast<long>(std::ceil(ringOuter)) + 1;
  if (peak.x < reach || peak.y < reach || peak.x + reach >= band.width || peak.y + reach >= band.rows)
    return false;
  auto at = [&](long x, long y) { return band.values[static_cast<size_t>(y * band.width + x)]; };
  std::vector<float> ring;
  for (long y = peak.y - reach; y <= peak.y + reach; ++y) {
    for (long x = peak.x - reach; x <= peak.x + reach; ++x) {
      const double d2 = static_cast<double>((x - peak.x) * (x - peak.x) + (y - peak.y) * (y - peak.y));
      if (d2 > ringOuter * ringOuter) continue;
      const float v = at(x, y);
      if (!std::isfinite(v) || v >= saturationLevel || v > peak.value) return false;
      if (d2 >= ringInner * ringInner) ring.push_back(v);
    }
  }
  const double background = medianOf(ring);
  // The centroid of the light near the peak.
  const double core = std::max(1.5, fwhm);
  const long coreReach = static_cast<long>(std::ceil(core));
  double sum = 0, sx = 0, sy = 0;
  for (long y = peak.y - coreReach; y <= peak.y + coreReach; ++y) {
    for (long x = peak.x - coreReach; x <= peak.x + coreReach; ++x) {
      if (std::hypot(x - peak.x, y - peak.y) > core) continue;
      const double light = at(x, y) - background;
      if (light <= 0) continue;
      sum += light, sx += light * static_cast<double>(x), sy += light * static_cast<double>(y);
    }
  }
  if (sum <= 0) return false;
  const double cx = sx / sum, cy = sy / sum;
  // The light by radius about the centroid, sampled finer than the pixels.
  std::vector<double> byRadius(static_cast<size_t>(aperture / radiusStep) + 1, 0.0);
  const long apertureReach = static_cast<long>(std::ceil(aperture)) + 1;
  const double share = 1.0 / (subpixels * subpixels);
  for (long y = peak.y - apertureReach; y <= peak.y + apertureReach; ++y) {
    for (long x = peak.x - apertureReach; x <= peak.x + apertureReach; ++x) {
      const double light = (at(x, y) - background) * share;
      for (int j = 0; j < subpixels; ++j) {
        const double py = static_cast<double>(y) - 0.5 + (j + 0.5) / subpixels - cy;
        for (int i = 0; i < subpixels; ++i) {
          const double px = static_cast<double>(x) - 0.5 + (i + 0.5) / subpixels - cx;
          const double r = std::sqrt(px * px + py * py);
          if (r < aperture) byRadius[static_cast<size_t>(r / radiusStep)] += light;
        }
      }
    }
  }
  double total = 0;
  for (double light : byRadius) total += light;
  if (!(total > 0)) return false;
  double inside = 0;
  for (size_t i = 0; i < byRadius.size(); ++i) {
    if (inside + byRadius[i] >= 0.5 * total && byRadius[i] > 0) {
      out = {total, (static_cast<double>(i) + (0.5 * total - inside) / byRadius[i]) * radiusStep};
      return true;
    }
    inside += byRadius[i];
  }
  return false;
}

}  // namespace

std::optional<double> seeingFromBands(const std::vector<ImageBand>& bands, double saturationLevel) {
  if (bands.empty()) return std::nullopt;
  // Each band's sky and peaks on a thread of its own, merged in band order.
  std::vector<TileLevels> levels(bands.size());
  std::vector<std::vector<Peak>> found(bands.size());
  forEachInParallel(bands.size(), std::min<unsigned>(usableCores(), static_cast<unsigned>(bands.size())),
                    [&](size_t b, unsigned) {
                      const ImageBand& band = bands[b];
                      if (band.width < 3 || band.rows < 3 ||
                          band.values.size() != static_cast<size_t>(band.width * band.rows))
                        return;
                      levels[b] = bandLevels(band);
                      findPeaks(band, b, levels[b], saturationLevel, found[b]);
                    });
  std::vector<Peak> peaks;
  for (const std::vector<Peak>& band : found) peaks.insert(peaks.end(), band.begin(), band.end());
  std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) {
    return std::tie(b.value, a.band, a.y, a.x) < std::tie(a.value, b.band, b.y, b.x);
  });
  std::vector<Measured> stars;
  for (const Peak& peak : peaks) {
    if (stars.size() == brightestStars) break;
    Measured star{};
    const double sky = levels[peak.band].at(peak.x, peak.y).median;
    if (measureStar(bands[peak.band], peak, sky, saturationLevel, star)) stars.push_back(star);
  }
  if (stars.size() < fewestImageStars) return std::nullopt;
  std::sort(stars.begin(), stars.end(), [](const Measured& a, const Measured& b) { return a.flux > b.flux; });
  std::vector<double> radii;
  for (size_t i = 0; i < std::max(fewestImageStars, stars.size() / 2); ++i) radii.push_back(stars[i].radius);
  std::sort(radii.begin(), radii.end());
  const size_t n = radii.size();
  const double median = n % 2 ? radii[n / 2] : 0.5 * (radii[n / 2 - 1] + radii[n / 2]);
  return 2.0 * median;
}

std::optional<double> seeingFromImage(const std::filesystem::path& path, double saturationLevel) {
  try {
    const PrimaryImageSize size = primaryImageSize(path);
    const long count = size.height <= bandCount * bandRows ? 1 : bandCount;
    std::vector<ImageBand> bands(static_cast<size_t>(count));
    forEachInParallel(bands.size(), std::min<unsigned>(usableCores(), static_cast<unsigned>(count)),
                      [&](size_t b, unsigned) {
                        const long rows = count == 1 ? size.height : bandRows;
                        const long first =
                            count == 1 ? 0
                                       : std::clamp(static_cast<long>((static_cast<double>(b) + 0.5) *
                                                                      static_cast<double>(size.height) /
                                                                      static_cast<double>(count)) -
                                                        bandRows / 2,
                                                    0L, size.height - bandRows);
                        bands[b] = {readPrimaryImageRows(path, first, rows), size.width, rows};
                      });
    return seeingFromBands(bands, saturationLevel);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vellumar
