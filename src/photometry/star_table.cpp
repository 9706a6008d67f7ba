#include "photometry/star_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/errors.h"
#include "core/message_pump.h"
#include "core/nearby_positions.h"
#include "core/parallel_work.h"
#include "core/star_table_row.h"
#include "fits/saturation.h"
#include "photometry/aperture_sums.h"
#include "photometry/background.h"
#include "photometry/pixel_access.h"

namespace vellumar {

namespace {

constexpr std::array<const char*, 9> headers = {"   Y/N",  "  Red", " Green", "  Blue", " bMag",
                                                "   b-v ", "    X", "    Y",  "ApSize"};
constexpr std::array<const char*, 5> apertureTexts = {" 3 x 3", " 5 x 5", " 7 x 7", " 9 x 9", " 11x11"};

// Every star's measurement made ahead, side by side on the workers (about
// a thousand stars each, so that a small catalogue keeps to few threads),
// the window running between the pieces. Reads the pixels, the grid and
// the levels only.
std::vector<ApertureMeasure> measureAllAhead(const ChosenImages& images, const LoadedPixels& pixels,
                                             const CatalogueStars& catalogue, const Measurements& measurements,
                                             int32_t apertureSetting, bool local, bool blanks, MessagePump& pump) {
  constexpr size_t pieceStars = 64;
  const std::vector<CatalogStar>& stars = catalogue.catalogStars;
  std::vector<ApertureMeasure> ahead(stars.size());
  const size_t pieces = (stars.size() + pieceStars - 1) / pieceStars;
  constexpr size_t starsPerThread = 1024;
  forEachInParallel(
      pieces, static_cast<unsigned>(std::min<size_t>(usableCores(), stars.size() / starsPerThread + 1)),
      [&](size_t piece, unsigned) {
        const size_t end = std::min(stars.size(), (piece + 1) * pieceStars);
        for (size_t t = piece * pieceStars; t < end; ++t)
          ahead[t] = measureAhead(images, pixels, measurements, stars[t].x, stars[t].y, apertureSetting, local,
                                  blanks);
      },
      [&](size_t) { pump.tick(static_cast<uint32_t>(pieceStars * 3 * 169)); });
  return ahead;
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
    const std::vector<ApertureMeasure> ahead = measureAllAhead(images, pixels, catalogue, measurements,
                                                              apertureSetting, local, blanks, pump);

    for (size_t t = 0; t < n; ++t) {
      const CatalogStar& star = stars[t];
      int32_t x = star.x;
      int32_t y = star.y;
      const bool crowded = slots.anyNear(x, y) || clipped.anyNear(x, y);
      // A measurement made ahead was made for the cell that holds the star.
      const ApertureMeasure& made = ahead[t];
      if (local) {
        if (made.ready)
          cell = made.cell;
        else
          getBackGroundGrid(measurements, ui, x, y, cell);
      }
      if (crowded) continue;
      ++row;

      // The measurement made ahead, or made here, in its place, through the
      // guarded reads.
      const bool madeAhead = made.ready;
      int32_t hw = apertureSetting;
      int32_t searched = 0;  // the red rings the Auto aperture read
      std::array<int32_t, 4> flux{};
      if (madeAhead) {
        hw = made.halfWidth;
        searched = made.searched;
        flux = made.flux;
        slots.record(static_cast<size_t>(row), x, y);
      } else {
        if (hw == 0) {
          int32_t background = measurements.bgLevels.empty() ? 0 : cellLevel(measurements, redIndex, cell);
          bool readFailed = false;
          hw = apertureHalfWidth(run, images, pixels, ui, x, y, background, readFailed, &searched);
          if (readFailed) return false;
        }
        slots.record(static_cast<size_t>(row), x, y);
        for (int channel : {redIndex, blueIndex, greenIndex}) {
          int64_t sum = 0, count = 0;
          if (!squareSum(run, images, pixels, ui, channel, x, y, hw, sum, count)) return false;
          int32_t value = clampToInt32(sum / count);
          if (local)
            value =
                std::max<int32_t>(0, clampToInt32(int64_t(value) - cellLevel(measurements, channel, cell)));
          flux[channel] = value;
        }
      }
      if (t > 34) pump.tick(static_cast<uint32_t>(3 * (2 * hw + 1) * (2 * hw + 1)));

      // A blank pixel has no value: a star whose measurement read one is
      // not used, dropped like a faint one.
      if (madeAhead ? made.readsBlank : blanks && measurementReadsBlank(images, pixels, x, y, hw, searched)) {
        --row;
        continue;
      }

      // A star whose aperture reaches a channel's saturation level has lost
      // light in that channel: it is dropped like a faint one and counted.
      if (madeAhead ? made.saturated
                    : squareSaturated(images, pixels, int64_t(x) - hw, int64_t(y) - hw, int64_t(x) + hw,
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
