/*
 * Tests whether a plate solution puts the catalogue stars on stars of the red image, and speaks up
 * only when it does not. The projected stars are reduced to position and V magnitude, judged
 * against the red pixels, and the verdict becomes a warning and a stored count.
 */
#include "run/plate_fit.h"

#include <vector>

#include "platesolve/fit_check.h"

namespace vellumar {

// Needs the red pixels still loaded and the stars already projected.
void checkPlateFit(Results& results, const ChosenImages& images, const LoadedPixels& pixels,
                   const CatalogueStars& catalogue, Ui& ui) {
  std::vector<PlacedStar> stars;
  stars.reserve(catalogue.projectedStars.size());
  for (const ProjectedStar& s : catalogue.projectedStars) stars.push_back({s.x, s.y, s.vMag});
  const FitCheck check = checkSolutionFit(pixels.imageData[redIndex], images.imageInfo[redIndex].naxis1,
                                          images.imageInfo[redIndex].naxis2, stars);
  const std::string warning = fitWarningText(check, ui.checked(Control::flipForPixInsight));
  // An empty warning is the sign for nothing to tell; it returns before fitCount is touched, so an
  // earlier value stays.
  if (warning.empty()) return;
  ui.showMessage(warning);
  results.fitCount = fitCountText(check);
  ui.setText(Control::fitCheck, results.fitCount);
}

}  // namespace vellumar
