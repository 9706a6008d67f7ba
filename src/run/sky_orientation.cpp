#include "run/sky_orientation.h"

#include <cmath>

#include "astrometry/wcs_transforms.h"
#include "core/headless_ui.h"

namespace vellumar {

namespace {

constexpr double pi = 3.14159265358979323846;

struct Projected {
  double x = 0, y = 0;
};

// The pixel of a sky position as the star location finds it; messages go
// to `quiet`.
std::optional<Projected> project(const MenuSettings& settings, const ChosenImages& images,
                                 const PlateModel& plate, Ui& quiet, int slot, double ra, double dec) {
  int32_t x = 0, y = 0;
  bool placed = true;
  bool projected = false;
  ra = std::fmod(ra + 360.0, 360.0);
  if (plate.plateSolution)
    projected =
        skyToPixel(settings, plate, quiet, static_cast<float>(ra), static_cast<float>(dec), x, y, placed);
  else if (plate.haveCDELT)
    projected = CalcXYFromWCS(settings, images, plate, quiet, slot, static_cast<float>(ra),
                              static_cast<float>(dec), x, y);
  else if (plate.haveCD)
    projected = getRaDECxy(images, quiet, slot, static_cast<float>(ra), static_cast<float>(dec), x, y);
  if (!projected || !placed) return std::nullopt;
  return Projected{static_cast<double>(x), static_cast<double>(y)};
}

}  // namespace

std::optional<SkyOrientation> skyOrientation(const MenuSettings& settings, const ChosenImages& images,
                                             const PlateModel& plate, const Ui& ui) {
  const TimageData& wcs = images.imageInfo[wcsIndex];
  const double height =
      images.imageInfo[redIndex].naxis2 > 0 ? images.imageInfo[redIndex].naxis2 : wcs.naxis2;
  if (!(height > 0) || !(plate.plateSolution || plate.haveCD || plate.haveCDELT)) return std::nullopt;
  const double ra = wcs.centerRA;
  const double dec = wcs.centerDec;
  const double cosDec = std::cos(dec * pi / 180);
  if (!std::isfinite(ra) || !std::isfinite(dec) || cosDec < 1e-6) return std::nullopt;
  const int slot = ui.text(Control::Edit5) == "Using Red File" ? redIndex : wcsIndex;
  const double mirror = ui.checked(Control::flipForPixInsight) ? -1 : 1;
  HeadlessUi quiet;
  auto place = [&](double atRa, double atDec) {
    return project(settings, images, plate, quiet, slot, atRa, atDec);
  };

  std::optional<Projected> middle = place(ra, dec);
  if (!middle) return std::nullopt;
  // Whole pixels: the offsets are made a quarter of the height long, so
  // that the rounding turns the arrows by a fraction of a degree at most.
  // The first guess is three arc minutes, then scaled by what it gave.
  double step = 0.05;
  double pixels = 0;
  std::optional<Projected> north;
  for (int attempt = 0;; ++attempt) {
    // Towards the pole that is farther away, so that the offset stays on
    // the sphere.
    const double towards = dec + (dec <= 0 ? step : -step);
    north = place(ra, towards);
    if (!north) return std::nullopt;
    pixels = std::hypot(north->x - middle->x, north->y - middle->y);
    if (pixels >= height / 8 || attempt == 2) break;
    step = std::min(pixels > 0 ? step * (height / 4) / pixels : step * 100, 30.0);
  }
  if (!(pixels > 0)) return std::nullopt;
  const double sign = dec <= 0 ? 1 : -1;  // the offset went south when it could not go north
  std::optional<Projected> east = place(ra + step / cosDec, dec);
  if (!east) return std::nullopt;
  const double eastPixels = std::hypot(east->x - middle->x, east->y - middle->y);
  if (!(eastPixels > 0)) return std::nullopt;

  SkyOrientation out;
  out.northX = sign * (north->x - middle->x) / pixels;
  out.northY = mirror * sign * (north->y - middle->y) / pixels;
  out.eastX = (east->x - middle->x) / eastPixels;
  out.eastY = mirror * (east->y - middle->y) / eastPixels;
  out.arcsecondsPerPixel = step * 3600 / pixels;
  return out;
}

}  // namespace vellumar
