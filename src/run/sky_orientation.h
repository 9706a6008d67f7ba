// Which way north and east point on the image and how large its pixels are
// on the sky, from the plate solution, for the star map's arrows and scale
// bar.
#pragma once

#include <optional>

#include "core/state/chosen_images.h"
#include "core/state/menu_settings.h"
#include "core/state/plate_model.h"
#include "core/ui.h"

namespace vellumar {

struct SkyOrientation {
  // Unit vectors along the red image's pixel axes: x along the columns, y
  // along the rows as the star table shows them (mirrored when "Flip The
  // RGB Data Vertically" is ticked, as the stars' rows are).
  double northX = 0, northY = 0;  // towards increasing declination
  double eastX = 0, eastY = 0;    // towards increasing right ascension
  double arcsecondsPerPixel = 0;  // along the north arrow
};

// skyOrientation: the directions at the image's middle (imageInfo[wcsIndex]
// centerRA, centerDec, degrees), found by placing two sky positions a
// quarter of the image's height north and east of it through the transform
// that places the catalogue stars (wcslib's solution when it was read, else
// CDELT and CROTA, else the CD matrix; the red image's solution when Edit5
// reads "Using Red File").
//   Reads:  the plate solution, imageInfo[redIndex] and [wcsIndex], the
//           settings the transforms follow, flipForPixInsight, Edit5.
//   Returns: nothing when no plate solution is read, the image has no size,
//            the middle lies at a pole, or a transform fails; a failing
//            transform shows no message (the map goes without arrows).
std::optional<SkyOrientation> skyOrientation(const MenuSettings& settings, const ChosenImages& images,
                                             const PlateModel& plate, const Ui& ui);

}  // namespace vellumar
