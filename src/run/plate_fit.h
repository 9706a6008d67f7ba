// The fit check of the plate solution on every calibration: do the brighter
// catalogue stars, placed through the solution, lie on stars of the image?
// A solution that does not fit (mirrored against the images, or of another
// field) is told to the user; one that fits, or a field the check cannot
// judge, changes nothing the run shows.
#pragma once

#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/results.h"
#include "core/ui.h"

namespace vellumar {

// checkPlateFit: after the stars are placed (getCCDsoftXYstarLocations),
// checkSolutionFit over the red channel's pixels (imageData[redIndex], the
// red image's naxis1 x naxis2) with the stars' projected positions
// (projectedStars, array positions from 0). When the solution seems mirrored
// against the images or of another field: shows fitWarningText (the flip's
// advice by flipForPixInsight), results.fitCount := fitCountText and fitCheck
// shows it. Otherwise nothing is shown or written. The run goes on either
// way; never fails.
void checkPlateFit(Results& results, const ChosenImages& images, const LoadedPixels& pixels,
                   const CatalogueStars& catalogue, Ui& ui);

}  // namespace vellumar
