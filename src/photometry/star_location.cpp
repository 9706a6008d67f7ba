#include "photometry/star_location.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "astrometry/wcs_transforms.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/errors.h"
#include "core/message_pump.h"
#include "core/parallel_work.h"
#include "photometry/pixel_access.h"
#include "photometry/star_orderings.h"

namespace vellumar {

namespace {

constexpr int32_t pinPointHalfWidth = 5;

// Reorders the stars as the gapped exchange sort on key(star) leaves them
// (photometry/star_orderings.h): the keys are sorted, then each record is
// moved once.
template <typename Key>
void gappedSort(std::vector<CatalogStar>& stars, Key key) {
  if (stars.size() > UINT32_MAX) throw OperationError("Too many catalogue stars to sort.");
  std::vector<OrderKey> keys(stars.size());
  for (size_t i = 0; i < stars.size(); ++i) keys[i] = {key(stars[i]), static_cast<uint32_t>(i)};
  gappedExchangeSort(keys);
  std::vector<CatalogStar> sorted;
  sorted.reserve(stars.size());
  for (const OrderKey& k : keys) sorted.push_back(stars[k.index]);
  stars.swap(sorted);
}

bool wcsTransformGivesFitsPositions(const MenuSettings& settings, const PlateModel& plate) {
  // The CDELT transform and the one through wcslib give array positions for
  // the Classic method; the CD matrix transform always gives FITS positions.
  return plate.plateSolution || plate.haveCDELT ? sextractorMethodInForce(settings) : true;
}

// The 11 x 11 window of pinPointStar around (x, y) in the red channel, when
// it lies wholly inside the channel's pixels.
PixelBlock pinPointWindow(const ChosenImages& images, const LoadedPixels& pixels, int32_t x, int32_t y) {
  return checkPixelBlock(images, pixels, redIndex, int64_t(x) - pinPointHalfWidth,
                         int64_t(y) - pinPointHalfWidth, int64_t(x) + pinPointHalfWidth,
                         int64_t(y) + pinPointHalfWidth);
}

// pinPointStar's answer for a window inside the channel: reads nothing
// else and cannot fail, so that stars can be refined side by side.
PixelPosition brightestPixel(const PixelBlock& block, int32_t x, int32_t y) {
  return block.visit([&](const auto* elements) {
    // A window without a pixel above 0 leaves the star where it was put,
    // not at the image's corner, whose square reaches outside the image.
    // Negative values read as 0 never pass the strict test.
    int32_t best = 0;
    PixelPosition bestPosition{x, y};
    for (int64_t cx = int64_t(x) - pinPointHalfWidth; cx <= int64_t(x) + pinPointHalfWidth; ++cx)
      for (int64_t cy = int64_t(y) - pinPointHalfWidth; cy <= int64_t(y) + pinPointHalfWidth; ++cy) {
        int32_t v = elements[cy * block.width + cx];
        if (v > best) {
          best = v;
          bestPosition = {static_cast<int32_t>(cx), static_cast<int32_t>(cy)};
        }
      }
    return bestPosition;
  });
}

// The stars whose window lies inside the red channel, refined once the pass
// has placed them all: on all cores for a large catalogue, the window
// running between the pieces.
class Refinements {
 public:
  Refinements(std::vector<CatalogStar>& stars, MessagePump& pump) : stars_(stars), pump_(pump) {}

  // The star at (x, y), its window `block` (every window inside the channel
  // is the channel itself).
  void add(size_t star, const PixelBlock& block, int32_t x, int32_t y) {
    if (!block_.inside()) block_ = block;
    pending_.push_back({star, x, y});
  }

  // Every star added gets the brightest pixel of its window as x, y.
  // Fails: an error of the window's messages, raised once every star is
  // refined.
  void run() {
    const size_t pieces = (pending_.size() + pieceStars - 1) / pieceStars;
    try {
      forEachInParallel(
          pieces,
          pending_.size() < parallelMinimum
              ? 1u
              : static_cast<unsigned>(std::min<size_t>(usableCores(), pending_.size() / starsPerThread)),
          [&](size_t piece, unsigned) { refine(piece * pieceStars, (piece + 1) * pieceStars); },
          [&](size_t) { pump_.tick(pieceStars * windowPixels); });
    } catch (...) {
      refineHere();
      throw;
    }
    pending_.clear();
  }

  // The same on this thread, the window not running. Never fails.
  void refineHere() noexcept {
    refine(0, pending_.size());
    pending_.clear();
  }

 private:
  // Below this many stars one thread refines them: the threads would cost
  // more than they save.
  static constexpr size_t parallelMinimum = 16384;
  static constexpr size_t starsPerThread = 4096;
  static constexpr size_t pieceStars = 512;
  static constexpr uint32_t windowPixels = (2 * pinPointHalfWidth + 1) * (2 * pinPointHalfWidth + 1);
  struct Pending {
    size_t star;
    int32_t x, y;
  };
  // Each star is refined from the place it was put, so refining it again
  // gives the same.
  void refine(size_t first, size_t end) noexcept {
    for (size_t k = first; k < std::min(end, pending_.size()); ++k) {
      PixelPosition p = brightestPixel(block_, pending_[k].x, pending_[k].y);
      stars_[pending_[k].star].x = p.x;
      stars_[pending_[k].star].y = p.y;
    }
  }
  std::vector<CatalogStar>& stars_;
  MessagePump& pump_;
  PixelBlock block_;
  std::vector<Pending> pending_;
};

}  // namespace

PixelPosition pinPointStar(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                           int32_t x, int32_t y) {
  try {
    PixelBlock block = pinPointWindow(images, pixels, x, y);
    if (block.inside()) return brightestPixel(block, x, y);
    // The window reaches outside the channel: pixel by pixel, so that the
    // first bad read is the one reported.
    int32_t best = 0;
    PixelPosition bestPosition{x, y};
    for (int64_t cx = int64_t(x) - pinPointHalfWidth; cx <= int64_t(x) + pinPointHalfWidth; ++cx)
      for (int64_t cy = int64_t(y) - pinPointHalfWidth; cy <= int64_t(y) + pinPointHalfWidth; ++cy) {
        int32_t v = getPixelValues(run, images, pixels, ui, static_cast<int32_t>(cx),
                                   static_cast<int32_t>(cy), redIndex);
        if (v == pixelReadFailed) return {pinPointFailed, pinPointFailed};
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
    // Off the image is the larger key: those stars go behind.
    gappedSort(catalogue.catalogStars, [](const CatalogStar& s) { return s.onImage ? 0.0f : 1.0f; });
    ui.processMessages();
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function sort_SDSS_IfOnImage.");
    return false;
  }
}

bool sort_SDSS_By_gMag(CatalogueStars& catalogue, Ui& ui) {
  try {
    gappedSort(catalogue.catalogStars, [](const CatalogStar& s) { return s.vMag; });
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
  MessagePump pump(ui);
  // A window inside the red channel is read after the pass, side by side
  // with the others; one reaching outside is read in its place, so that a
  // failing read stops the pass where it did. However the pass ends, the
  // stars it refined before stopping have their positions.
  Refinements refinements(catalogue.catalogStars, pump);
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
    const bool fitsPositions = wcsTransformGivesFitsPositions(settings, plate);
    int64_t mirrorSum = int64_t(images.imageInfo[wcsIndex].naxis2) + (fitsPositions ? 1 : -1);
    // The projected positions, in array positions from 0, for the fit check.
    const double toArray = fitsPositions ? 1.0 : 0.0;
    catalogue.projectedStars.clear();
    // The classic transforms' header values, looked up at the first star
    // rather than for every one.
    std::optional<CdeltProjection> cdelt;
    std::optional<CdSolution> cd;

    for (size_t k = 0; k < catalogue.catalogStars.size(); ++k) {
      CatalogStar& star = catalogue.catalogStars[k];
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
      if (!projected) {
        refinements.run();
        return false;
      }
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
      } else if (PixelBlock window = pinPointWindow(images, pixels, px, static_cast<int32_t>(row));
                 window.inside()) {
        refinements.add(k, window, px, static_cast<int32_t>(row));
      } else {
        PixelPosition refined = pinPointStar(run, images, pixels, ui, px, static_cast<int32_t>(row));
        if (refined.x == pinPointFailed) {
          refinements.run();
          return false;
        }
        star.x = refined.x;
        star.y = refined.y;
      }
      ++onImageCount;
    }
    refinements.run();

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
    refinements.refineHere();
    reportError(ui, e, "... in function getCCDsoftXYstarLocations.");
    return false;
  }
}

}  // namespace vellumar
