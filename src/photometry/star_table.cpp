#include "photometry/star_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/errors.h"
#include "core/message_pump.h"
#include "core/nearby_positions.h"
#include "core/star_table_row.h"
#include "fits/saturation.h"
#include "photometry/background.h"
#include "photometry/pixel_access.h"

namespace vellumar {

namespace {

constexpr int32_t maxHalfWidth = 5;

constexpr std::array<const char*, 9> headers = {"   Y/N",  "  Red", " Green", "  Blue", " bMag",
                                                "   b-v ", "    X", "    Y",  "ApSize"};
constexpr std::array<const char*, 5> apertureTexts = {" 3 x 3", " 5 x 5", " 7 x 7", " 9 x 9", " 11x11"};

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The sum and count of the square of half-width r around (x, y) in one
// channel, columns outer and rows inner. False when a read failed (reported).
bool squareSum(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui, int channel,
               int32_t x, int32_t y, int32_t r, int64_t& sum, int64_t& count) {
  int64_t x0 = int64_t(x) - r, x1 = int64_t(x) + r;
  int64_t y0 = int64_t(y) - r, y1 = int64_t(y) + r;
  sum = 0;
  count = (x1 - x0 + 1) * (y1 - y0 + 1);
  PixelBlock block = checkPixelBlock(images, pixels, channel, x0, y0, x1, y1);
  if (block.inside()) {
    sum = block.visit([&](const auto* pixels) {
      int64_t total = 0;
      for (int64_t cy = y0; cy <= y1; ++cy) {
        const auto* row = pixels + cy * block.width;
        for (int64_t cx = x0; cx <= x1; ++cx) total += row[cx] < 0 ? 0 : row[cx];
      }
      return total;
    });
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

// The ring (or, for r <= 1, square) mean less background; false when a read
// failed.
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

// The Auto aperture: rings grow from half-width 2 while their mean stays at
// or above a third of the 3 x 3 mean; the first ring below a third is kept
// when it is at or above the 3 x 3 mean / 4.5, else dropped; at most 5. A
// failed read stops the search and sets readFailed. `lastRing`, when given,
// := the half-width of the last ring read (the aperture's, or one more).
int32_t apertureHalfWidth(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                          int32_t x, int32_t y, int32_t background, bool& readFailed,
                          int32_t* lastRing = nullptr) {
  readFailed = false;
  int32_t centre = 0;
  if (!ringFlux(run, images, pixels, ui, redIndex, x, y, 1, background, centre)) {
    readFailed = true;
    return 1;
  }
  if (lastRing) *lastRing = 1;
  int32_t third = centre / 3;
  int64_t limit = static_cast<int64_t>(std::trunc(static_cast<double>(centre) / 4.5));
  int32_t r = 1;
  while (true) {
    ++r;
    int32_t ring = 0;
    if (!ringFlux(run, images, pixels, ui, redIndex, x, y, r, background, ring)) {
      readFailed = true;
      return std::min(r, maxHalfWidth);
    }
    if (lastRing) *lastRing = r;
    if (ring < limit) {
      --r;
      break;
    }
    if (r > maxHalfWidth) break;
    if (ring < third) break;
  }
  return std::min(r, maxHalfWidth);
}

// The background level of a channel and cell; a level missing for the cell
// is a range error.
int32_t cellLevel(const Measurements& measurements, int channel, const GridIndex& cell) {
  const auto& levels = measurements.bgLevels;
  size_t c = static_cast<size_t>(channel - 1);
  if (c >= levels.size() || cell.i < 0 || size_t(cell.i) >= levels[c].size() || cell.j < 0 ||
      size_t(cell.j) >= levels[c][cell.i].size())
    throw OperationError("Range check error");
  return levels[c][cell.i][cell.j];
}

// Whether the pixels a star's measurement read hold a blank one: the
// aperture of half-width hw in each channel, and in red the rings the Auto
// aperture read (up to half-width `searched`).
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

}  // namespace

std::string starTableHeader(int column) {
  return column >= 0 && column < static_cast<int>(headers.size()) ? headers[column] : "";
}

void setStarTableLayout(Ui& ui, int /*catalogMode*/) {
  for (int col = 0; col < static_cast<int>(headers.size()); ++col)
    ui.setCell(Control::StringGrid1, col, 0, headers[col]);
  // Every method change lays the table out again; a result it holds stays
  // whole, as the captions above it describe it.
  if (!isStarRow(ui, 1)) ui.setRowCount(Control::StringGrid1, 10);
}

int32_t getStarFluxForAperture(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                               int channel, int32_t x, int32_t y, int32_t r, int32_t background) {
  try {
    int32_t flux = 0;
    if (!ringFlux(run, images, pixels, ui, channel, x, y, r, background, flux)) return pixelReadFailed;
    return flux;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getStarFluxForAperture.");
    return 0;
  }
}

int32_t getApertureSize(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                        int32_t x, int32_t y, int32_t background) {
  try {
    bool readFailed = false;
    return apertureHalfWidth(run, images, pixels, ui, x, y, background, readFailed);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getApertureSize.");
    return maxHalfWidth;
  }
}

bool fillGrid(RunFlags& run, Measurements& measurements, Results& results, const MenuSettings& settings,
              const ChosenImages& images, const LoadedPixels& pixels, const CatalogueStars& catalogue, Ui& ui,
              int32_t apertureSetting) {
  try {
    if (apertureSetting < 0 || apertureSetting > maxHalfWidth)
      throw OperationError("The aperture setting " + std::to_string(apertureSetting) +
                           " is outside 0 (Auto) to 5 (11 x 11).");
    const std::vector<CatalogStar>& stars = catalogue.catalogStars;
    size_t n = stars.size();
    // Positions of the measured stars; slot row + 1 may still hold a star
    // dropped for low flux, which keeps blocking its neighbours until the
    // next measured star takes the slot.
    NearbyPositions slots(crowdingDistance, n);
    // Positions of the stars dropped as saturated: their light reaches far
    // beyond their clipped core, so they keep blocking their neighbours.
    NearbyPositions clipped(crowdingDistance);
    results.greenRatios.assign(n, 0.0f);
    results.blueRatios.assign(n, 0.0f);
    results.measuredRatios.assign(n, StarRatios{});
    ui.setRowCount(Control::StringGrid1, static_cast<int>(n + 1));
    int64_t row = -1;
    measurements.saturatedStarCount = 0;
    measurements.saturatedStars.clear();
    GridIndex cell;
    bool local = settings.PhotometricMethod == localBackground;
    const bool blanks = holdsBlankPixels(pixels, redIndex) || holdsBlankPixels(pixels, greenIndex) ||
                        holdsBlankPixels(pixels, blueIndex);
    MessagePump pump(ui);

    for (size_t t = 0; t < n; ++t) {
      const CatalogStar& star = stars[t];
      int32_t x = star.x;
      int32_t y = star.y;
      const bool crowded = slots.anyNear(x, y) || clipped.anyNear(x, y);
      if (local) getBackGroundGrid(measurements, ui, x, y, cell);
      if (crowded) continue;
      ++row;

      int32_t hw = apertureSetting;
      int32_t searched = 0;  // the red rings the Auto aperture read
      if (hw == 0) {
        int32_t background = measurements.bgLevels.empty() ? 0 : cellLevel(measurements, redIndex, cell);
        bool readFailed = false;
        hw = apertureHalfWidth(run, images, pixels, ui, x, y, background, readFailed, &searched);
        if (readFailed) return false;
      }
      slots.record(static_cast<size_t>(row), x, y);

      std::array<int32_t, 4> flux{};
      for (int channel : {redIndex, blueIndex, greenIndex}) {
        int64_t sum = 0, count = 0;
        if (!squareSum(run, images, pixels, ui, channel, x, y, hw, sum, count)) return false;
        int32_t value = clampToInt32(sum / count);
        if (local)
          value = std::max<int32_t>(0, clampToInt32(int64_t(value) - cellLevel(measurements, channel, cell)));
        flux[channel] = value;
      }
      if (t > 34) pump.tick(static_cast<uint32_t>(3 * (2 * hw + 1) * (2 * hw + 1)));

      // A blank pixel has no value: a star whose measurement read one is
      // not used, dropped like a faint one.
      if (blanks && measurementReadsBlank(images, pixels, x, y, hw, searched)) {
        --row;
        continue;
      }

      // A star whose aperture reaches a channel's saturation level has lost
      // light in that channel: it is dropped like a faint one and counted.
      if (squareSaturated(images, pixels, int64_t(x) - hw, int64_t(y) - hw, int64_t(x) + hw,
                          int64_t(y) + hw)) {
        ++measurements.saturatedStarCount;
        measurements.saturatedStars.push_back(static_cast<int32_t>(t));
        clipped.add(x, y);
        --row;
        continue;
      }

      int32_t red = flux[redIndex], green = flux[greenIndex], blue = flux[blueIndex];
      bool bright =
          red >= catalogue.minStarValue && green >= catalogue.minStarValue && blue >= catalogue.minStarValue;
      // A green or blue flux of 0 gives no ratio: such a star is dropped like
      // a faint one rather than ending the whole fill.
      if (!bright || green == 0 || blue == 0) {
        --row;
        continue;
      }
      float greenRatio = static_cast<float>(static_cast<long double>(red) / green);
      float blueRatio = static_cast<float>(static_cast<long double>(red) / blue);
      results.greenRatios[row] = greenRatio;
      results.blueRatios[row] = blueRatio;
      results.measuredRatios[t] = {true, greenRatio, blueRatio};
      writeStarTableRow(ui, static_cast<int>(row + 1), star, greenRatio, blueRatio, apertureTexts[hw - 1]);
    }

    if (row < 0) {
      ui.setRowCount(Control::StringGrid1, 10);
      return false;
    }
    ui.setRowCount(Control::StringGrid1, static_cast<int>(row + 2));
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function fillGrid.");
    return false;
  }
}

}  // namespace vellumar
