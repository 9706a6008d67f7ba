#include "photometry/aperture_sums.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "fits/saturation.h"
#include "photometry/background.h"
#include "photometry/pixel_access.h"

namespace vellumar {

namespace {

// The sum (negatives read as 0) of the square of half-width r around (x, y)
// in a block that holds it.
int64_t blockSquareSum(const PixelBlock& block, int32_t x, int32_t y, int32_t r) {
  const int64_t x0 = int64_t(x) - r, x1 = int64_t(x) + r;
  const int64_t y0 = int64_t(y) - r, y1 = int64_t(y) + r;
  return block.visit([&](const auto* pixels) {
    int64_t total = 0;
    for (int64_t cy = y0; cy <= y1; ++cy) {
      const auto* row = pixels + cy * block.width;
      for (int64_t cx = x0; cx <= x1; ++cx) total += row[cx] < 0 ? 0 : row[cx];
    }
    return total;
  });
}

int64_t squareCount(int32_t r) { return (2 * int64_t(r) + 1) * (2 * int64_t(r) + 1); }

// The ring mean of ringFlux in a block that holds the ring.
int32_t blockRingFlux(const PixelBlock& block, int32_t x, int32_t y, int32_t r, int32_t background) {
  int64_t sum = blockSquareSum(block, x, y, std::max(r, 0));
  int64_t count = squareCount(std::max(r, 0));
  if (r > 1) {
    sum -= blockSquareSum(block, x, y, r - 1);
    count -= squareCount(r - 1);
  }
  return clampToInt32(sum / count - background);
}

// The Auto aperture's search over the rings that ring(r, flux) reads (false
// when the read failed).
template <class Ring>
int32_t searchHalfWidth(Ring ring, bool& readFailed, int32_t* lastRing) {
  readFailed = false;
  int32_t centre = 0;
  if (!ring(1, centre)) {
    readFailed = true;
    return 1;
  }
  if (lastRing) *lastRing = 1;
  int32_t third = centre / 3;
  int64_t limit = static_cast<int64_t>(std::trunc(static_cast<double>(centre) / 4.5));
  int32_t r = 1;
  while (true) {
    ++r;
    int32_t flux = 0;
    if (!ring(r, flux)) {
      readFailed = true;
      return std::min(r, maxHalfWidth);
    }
    if (lastRing) *lastRing = r;
    if (flux < limit) {
      --r;
      break;
    }
    if (r > maxHalfWidth) break;
    if (flux < third) break;
  }
  return std::min(r, maxHalfWidth);
}

// The level of a channel and cell, false when bgLevels holds none.
bool levelOf(const Measurements& measurements, int channel, const GridIndex& cell, int32_t& level) {
  const auto& levels = measurements.bgLevels;
  size_t c = static_cast<size_t>(channel - 1);
  if (c >= levels.size() || cell.i < 0 || size_t(cell.i) >= levels[c].size() || cell.j < 0 ||
      size_t(cell.j) >= levels[c][cell.i].size())
    return false;
  level = levels[c][cell.i][cell.j];
  return true;
}

}  // namespace

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool squareSum(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui, int channel,
               int32_t x, int32_t y, int32_t r, int64_t& sum, int64_t& count) {
  int64_t x0 = int64_t(x) - r, x1 = int64_t(x) + r;
  int64_t y0 = int64_t(y) - r, y1 = int64_t(y) + r;
  sum = 0;
  count = (x1 - x0 + 1) * (y1 - y0 + 1);
  PixelBlock block = checkPixelBlock(images, pixels, channel, x0, y0, x1, y1);
  if (block.inside()) {
    sum = blockSquareSum(block, x, y, r);
    return true;
  }
  for (int64_t cx = x0; cx <= x1; ++cx)
    for (int64_t cy = y0; cy <= y1; ++cy) {
      int32_t v = getPixelValues(run, images, pixels, ui, static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                                 channel);
      if (v == pixelReadFailed) return false;
      sum += v;
    }
  return true;
}

bool ringFlux(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui, int channel,
              int32_t x, int32_t y, int32_t r, int32_t background, int32_t& flux) {
  int64_t sum = 0, count = 0;
  if (!squareSum(run, images, pixels, ui, channel, x, y, std::max(r, 0), sum, count)) return false;
  if (r > 1) {
    int64_t innerSum = 0, innerCount = 0;
    if (!squareSum(run, images, pixels, ui, channel, x, y, r - 1, innerSum, innerCount)) return false;
    sum -= innerSum;
    count -= innerCount;
  }
  flux = clampToInt32(sum / count - background);
  return true;
}

int32_t apertureHalfWidth(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                          int32_t x, int32_t y, int32_t background, bool& readFailed, int32_t* lastRing) {
  return searchHalfWidth(
      [&](int32_t r, int32_t& flux) {
        return ringFlux(run, images, pixels, ui, redIndex, x, y, r, background, flux);
      },
      readFailed, lastRing);
}

int32_t cellLevel(const Measurements& measurements, int channel, const GridIndex& cell) {
  int32_t level = 0;
  if (!levelOf(measurements, channel, cell, level)) throw OperationError("Range check error");
  return level;
}

bool measurementReadsBlank(const ChosenImages& images, const LoadedPixels& pixels, int32_t x, int32_t y,
                           int32_t hw, int32_t searched) {
  for (int channel = redIndex; channel <= blueIndex; ++channel) {
    const int64_t r = channel == redIndex ? std::max(hw, searched) : hw;
    if (rectangleHoldsBlank(images, pixels, channel, int64_t(x) - r, int64_t(y) - r, int64_t(x) + r,
                            int64_t(y) + r))
      return true;
  }
  return false;
}

ApertureMeasure measureAhead(const ChosenImages& images, const LoadedPixels& pixels,
                             const Measurements& measurements, int32_t x, int32_t y, int32_t apertureSetting,
                             bool local, bool blanks) noexcept {
  ApertureMeasure made;
  if (local && !findGridCell(measurements, x, y, made.cell)) return made;
  // Every square the measurement reads lies inside the one of the widest
  // ring the Auto aperture may read.
  const int32_t reach = apertureSetting == 0 ? maxHalfWidth + 1 : apertureSetting;
  std::array<PixelBlock, 4> blocks;
  for (int c = redIndex; c <= blueIndex; ++c) {
    blocks[c] = checkPixelBlock(images, pixels, c, int64_t(x) - reach, int64_t(y) - reach, int64_t(x) + reach,
                                int64_t(y) + reach);
    if (!blocks[c].inside()) return made;
  }
  made.halfWidth = apertureSetting;
  if (apertureSetting == 0) {
    int32_t background = 0;
    if (!measurements.bgLevels.empty() && !levelOf(measurements, redIndex, made.cell, background))
      return made;
    bool readFailed = false;
    made.halfWidth = searchHalfWidth(
        [&](int32_t r, int32_t& flux) {
          flux = blockRingFlux(blocks[redIndex], x, y, r, background);
          return true;
        },
        readFailed, &made.searched);
  }
  const int32_t hw = made.halfWidth;
  for (int channel : {redIndex, blueIndex, greenIndex}) {
    int32_t value = clampToInt32(blockSquareSum(blocks[channel], x, y, hw) / squareCount(hw));
    if (local) {
      int32_t level = 0;
      if (!levelOf(measurements, channel, made.cell, level)) return made;
      value = std::max<int32_t>(0, clampToInt32(int64_t(value) - level));
    }
    made.flux[channel] = value;
  }
  made.readsBlank = blanks && measurementReadsBlank(images, pixels, x, y, hw, made.searched);
  made.saturated =
      squareSaturated(images, pixels, int64_t(x) - hw, int64_t(y) - hw, int64_t(x) + hw, int64_t(y) + hw);
  made.ready = true;
  return made;
}

}  // namespace vellumar
