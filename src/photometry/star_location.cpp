#include "photometry/star_location.h"

#include <optional>
#include <utility>

#include "astrometry/wcs_transforms.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/errors.h"
#include "core/message_pump.h"
#include "photometry/pixel_access.h"

namespace vellumar {

namespace {

constexpr int32_t pinPointHalfWidth = 5;

// The in-place exchange sort of both orderings: gaps halving from (n - 1) / 2
// (1 for two records); after each exchange j steps back one gap, or to 0
// when it is no further than one gap from the start.
template <typename OutOfOrder>
void gappedSort(std::vector<CatalogStar>& stars, OutOfOrder outOfOrder) {
  int64_t n = static_cast<int64_t>(stars.size());
  int64_t gap = n == 2 ? 1 : (n - 1) / 2;
  while (gap > 0) {
    for (int64_t i = 0; i <= n - 1 - gap; ++i) {
      int64_t j = i;
      while (j >= 0 && outOfOrder(stars[j], stars[j + gap])) {
        std::swap(stars[j], stars[j + gap]);
        j = j > gap ? j - gap : 0;
      }
    }
    gap /= 2;
  }
}

bool wcsTransformGivesFitsPositions(const MenuSettings& settings, const PlateModel& plate) {
  // The CDELT transform and the one through wcslib give array positions for
  // the Classic method; the CD matrix transform always gives FITS positions.
  return plate.plateSolution || plate.haveCDELT ? sextractorMethodInForce(settings) : true;
}

}  // namespace

PixelPosition pinPointStar(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                           int32_t x, int32_t y) {
  try {
    int64_t x0 = int64_t(x) - pinPointHalfWidth, x1 = int64_t(x) + pinPointHalfWidth;
    int64_t y0 = int64_t(y) - pinPointHalfWidth, y1 = int64_t(y) + pinPointHalfWidth;
    // A window without a pixel above 0 leaves the star where it was put,
    // not at the image's corner, whose square reaches outside the image.
    int32_t best = 0;
    PixelPosition bestPosition{x, y};
    PixelBlock block = checkPixelBlock(images, pixels, redIndex, x0, y0, x1, y1);
    for (int64_t cx = x0; cx <= x1; ++cx)
      for (int64_t cy = y0; cy <= y1; ++cy) {
        int32_t v;
        if (block.inside()) {
          v = block.at(cx, cy);
        } else {
          v = getPixelValues(run, images, pixels, ui, static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                             redIndex);
          if (v == pixelReadFailed) return {pinPointFailed, pinPointFailed};
        }
        if (v > best) {
          best = v;
          bestPosition = {static_cast<int32_t>(cx), static_cast<int32_t>(cy)};
        }
      }
    return bestPosition;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function pinPointStar.");
    return {pinPointFailed, pinPointFailed};
  }
}

bool sort_SDSS_IfOnImage(CatalogueStars& catalogue, Ui& ui) {
  try {
    gappedSort(catalogue.catalogStars,
               [](const CatalogStar& a, const CatalogStar& b) { return !a.onImage && b.onImage; });
    ui.processMessages();
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function sort_SDSS_IfOnImage.");
    return false;
  }
}

bool sort_SDSS_By_gMag(CatalogueStars& catalogue, Ui& ui) {
  try {
    gappedSort(catalogue.catalogStars,
               [](const CatalogStar& a, const CatalogStar& b) { return a.vMag > b.vMag; });
    ui.processMessages();
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function sort_SDSS_By_gMag.");
    return false;
  }
}

bool getCCDsoftXYstarLocations(RunFlags& run, CatalogueStars& catalogue, const MenuSettings& settings,
                               const ChosenImages& images, const LoadedPixels& pixels,
                               const PlateModel& plate, Ui& ui) {
  try {
    int32_t onImageCount = 0;
    int slot = ui.text(Control::Edit5) == "Using Red File" ? redIndex : wcsIndex;
    int64_t width = images.imageInfo[redIndex].naxis1;
    int64_t height = images.imageInfo[redIndex].naxis2;
    int64_t dz = plate.deadZoneWidth;
    bool sextractorMethod = sextractorMethodInForce(settings);
    // Mirrored RGB data: the star's row is mirrored before it is tested and
    // refined, so the refinement searches around the star itself. The mirror
    // is taken against the WCS image's height Hw: Hw - 1 - y for array
    // positions, Hw + 1 - y for FITS positions.
    bool flip = ui.checked(Control::flipForPixInsight);
    int64_t mirrorSum = int64_t(images.imageInfo[wcsIndex].naxis2) +
                        (wcsTransformGivesFitsPositions(settings, plate) ? 1 : -1);
    MessagePump pump(ui);
    // The projected positions, in array positions from 0, for the fit check.
    const double toArray = wcsTransformGivesFitsPositions(settings, plate) ? 1.0 : 0.0;
    catalogue.projectedStars.clear();
    // The classic transforms' header values, looked up at the first star
    // rather than for every one.
    std::optional<CdeltProjection> cdelt;
    std::optional<CdSolution> cd;

    for (CatalogStar& star : catalogue.catalogStars) {
      int32_t px = 0;
      int32_t py = 0;
      bool placed = true;
      bool projected = false;
      if (plate.plateSolution) {
        projected = skyToPixel(settings, plate, ui, star.ra, star.dec, px, py, placed);
      } else if (plate.haveCDELT) {
        if (!cdelt) cdelt = readCdeltProjection(images, ui, slot);
        projected = CalcXYFromWCS(settings, plate, ui, *cdelt, star.ra, star.dec, px, py);
      } else {
        if (!cd) cd = readCdSolution(images, ui, slot);
        projected = getRaDECxy(ui, *cd, star.ra, star.dec, px, py);
      }
      // The transform has shown its message; stop rather than place the star
      // anywhere (or repeat the message for every star).
      if (!projected) return false;
      if (!placed) {
        star.onImage = false;  // no pixel in the projection: not on the image
        continue;
      }
      int64_t row = flip ? mirrorSum - py : py;
      pump.tick(121);
      // On the image: dz < x < W - dz and dz < y < H - dz, the red image's
      // W x H.
      if (!(dz < px && px < width - dz && dz < row && row < height - dz)) {
        star.onImage = false;  // the mark is this pass's; the position stays as it was
        continue;
      }
      star.onImage = true;
      catalogue.projectedStars.push_back({px - toArray, row - toArray, star.vMag});
      if (sextractorMethod) {
        star.x = px;
        star.y = static_cast<int32_t>(row);
      } else {
        PixelPosition refined = pinPointStar(run, images, pixels, ui, px, static_cast<int32_t>(row));
        if (refined.x == pinPointFailed) return false;
        star.x = refined.x;
        star.y = refined.y;
      }
      ++onImageCount;
    }

    if (onImageCount < 1) {
      showNoUsefulStars(ui);
      return false;
    }
    sort_SDSS_IfOnImage(catalogue, ui);
    catalogue.catalogStars.resize(static_cast<size_t>(onImageCount));
    sort_SDSS_By_gMag(catalogue, ui);
    if (catalogue.catalogStars.size() > maxLocatedStars) catalogue.catalogStars.resize(maxLocatedStars);
    ui.processMessages();
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getCCDsoftXYstarLocations.");
    return false;
  }
}

}  // namespace vellumar
