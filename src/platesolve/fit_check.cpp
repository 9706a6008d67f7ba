#include "platesolve/fit_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellumar {

namespace {

// The sky rings, pixels out from the position in x or y.
constexpr int innerRing = 9;
constexpr int outerRing = 12;
// Positions keep this far from every edge: the outer ring and, for a peak at
// the window's edge, its neighbours lie inside the image.
constexpr int margin = outerRing + 1;
// The offsets of the chance count: beyond a star's width, away from the
// tested position in every direction.
constexpr int shifts[4][2] = {{17, 11}, {-13, 19}, {11, -17}, {-19, -13}};

template <class T>
class StarProbe {
 public:
  StarProbe(const T* pixels, int32_t width, int32_t height) : p_(pixels), w_(width), h_(height) {
    ring_.reserve(8 * (innerRing + outerRing));
  }

  bool inside(long x, long y) const { return x >= margin && y >= margin && x < w_ - margin && y < h_ - margin; }

  // Whether a star of the image lies at (x, y); (x, y) must be inside().
  bool onStar(long x, long y) {
    long peakX = x, peakY = y;
    double peak = at(x, y);
    for (long yy = y - fitCheckReach; yy <= y + fitCheckReach; ++yy)
      for (long xx = x - fitCheckReach; xx <= x + fitCheckReach; ++xx)
        if (at(xx, yy) > peak) peak = at(xx, yy), peakX = xx, peakY = yy;
    for (long dy = -1; dy <= 1; ++dy)
      for (long dx = -1; dx <= 1; ++dx)
        if (at(peakX + dx, peakY + dy) > peak) return false;  // the slope of a star further away
    ring_.clear();
    for (int r : {innerRing, outerRing})
      for (long d = -r; d < r; ++d) {
        ring_.push_back(at(x + d, y - r));
        ring_.push_back(at(x + r, y + d));
        ring_.push_back(at(x - d, y + r));
        ring_.push_back(at(x - r, y - d));
      }
    const double sky = median(ring_);
    for (double& v : ring_) v = std::abs(v - sky);
    const double sigma = std::max(1.0, 1.4826 * median(ring_));
    return peak - sky >= fitCheckSigmas * sigma;
  }

 private:
  double at(long x, long y) const { return static_cast<double>(p_[static_cast<size_t>(y) * w_ + x]); }
  static double median(std::vector<double>& values) {
    auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
  }

  const T* p_;
  int32_t w_, h_;
  std::vector<double> ring_;
};

long nearest(double v) { return std::lround(v); }

}  // namespace

FitCheck checkSolutionFit(const PixelArray& pixels, int32_t width, int32_t height,
                          std::span<const PlacedStar> stars) {
  FitCheck check;
  if (width <= 2 * margin || height <= 2 * margin ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    return check;

  // The brightest stars inside the margins; mirroring keeps a row inside.
  std::vector<PlacedStar> inside;
  for (const PlacedStar& s : stars) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
    const long x = nearest(s.x), y = nearest(s.y);
    if (x >= margin && y >= margin && x < width - margin && y < height - margin) inside.push_back(s);
  }
  const size_t tested = std::min<size_t>(inside.size(), fitCheckStars);
  std::partial_sort(inside.begin(), inside.begin() + static_cast<long>(tested), inside.end(),
                    [](const PlacedStar& a, const PlacedStar& b) { return a.magnitude < b.magnitude; });
  inside.resize(tested);
  check.tested = static_cast<int>(tested);

  int chanceHits = 0, chanceTested = 0;
  pixels.visit([&](const auto* values) {
    StarProbe probe(values, width, height);
    for (const PlacedStar& s : inside) {
      const long x = nearest(s.x), y = nearest(s.y);
      if (probe.onStar(x, y)) ++check.onStars;
      if (probe.onStar(x, height - 1 - y)) ++check.onStarsMirrored;
      for (const auto& shift : shifts) {
        const long sx = x + shift[0], sy = y + shift[1];
        if (!probe.inside(sx, sy)) continue;
        ++chanceTested;
        if (probe.onStar(sx, sy)) ++chanceHits;
      }
    }
  });
  check.chance = chanceTested > 0 ? static_cast<double>(chanceHits) / chanceTested : 0.0;

  const double n = static_cast<double>(check.tested);
  const auto convincing = [&](int hits) { return hits >= n / 2 && hits / n >= check.chance + 0.25; };
  if (check.tested < fitCheckFewestStars)
    check.verdict = SolutionFit::undecided;
  else if (convincing(check.onStars))
    check.verdict = SolutionFit::fits;
  else if (convincing(check.onStarsMirrored))
    check.verdict = SolutionFit::mirrored;
  else if (check.chance >= 0.5)
    check.verdict = SolutionFit::undecided;
  else
    check.verdict = SolutionFit::otherField;
  return check;
}

std::string fitCountText(const FitCheck& check) {
  if (check.tested == 0) return {};
  return std::to_string(check.onStars) + " of " + std::to_string(check.tested) +
         " bright catalogue stars lie on stars of the image.";
}

std::string fitWarningText(const FitCheck& check, bool flipped) {
  const std::string only = "Only " + std::to_string(check.onStars) + " of " + std::to_string(check.tested) +
                           " bright catalogue stars lie on stars of the image";
  switch (check.verdict) {
    case SolutionFit::mirrored:
      return only + ", " + std::to_string(check.onStarsMirrored) +
             " with the rows mirrored: the images are mirrored against the plate solution.\nTry " +
             (flipped ? "clearing " : "") + "Flip The RGB Data Vertically.";
    case SolutionFit::otherField:
      return only +
             ": the plate solution seems to be of another field, or of an image of another size or "
             "scale.\nCheck the WCS File, or solve the plate here (File \u2192 Solve Plate\u2026).";
    default:
      return {};
  }
}

}  // namespace vellumar
