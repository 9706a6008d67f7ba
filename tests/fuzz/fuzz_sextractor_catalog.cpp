// SExtractor's ASCII catalogues: the lines of one file read into a detection
// list with the strict and the relaxed criteria, sorted by row, and searched
// for a few positions as the star matching does; then the same file as the
// catalogue of all three channels, matched to catalogue stars placed on its
// detections to fill the star table.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/constants.h"
#include "core/text_lines.h"
#include "fuzz_world.h"
#include "sextractor/sextractor_catalog.h"

using namespace vellumar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path path = fuzz::writeInput("r.txt", data, size);
  for (bool strict : {true, false}) {
    fuzz::World world;
    CalibrationState& state = world.state;
    readTextLines(path, state.scratch.workList);
    state.settings.calibrationMethod = strict ? 2 : 3;
    state.measurements.sexStars[redIndex].resize(
        state.scratch.workList.size() > 11 ? state.scratch.workList.size() - 11 : 0);
    readSExtractorCatalog(state.measurements, state.settings, state.scratch, redIndex);
    sortRGBData(state.measurements.sexStars[redIndex]);
    for (int x : {0, 1, 50, -1}) {
      for (int y : {0, 1, 100, -1}) findDetection(state.measurements, redIndex, x, y);
    }
    // Catalogue stars sit on whole pixels of the image: look up the
    // detections that lie where such a star could be.
    for (const tSexStar& star : state.measurements.sexStars[redIndex]) {
      if (std::fabs(star.x) < 1e9f && std::fabs(star.y) < 1e9f) {
        findDetection(state.measurements, redIndex, static_cast<int>(star.x), static_cast<int>(star.y));
        CatalogStar placed;
        placed.x = static_cast<int>(star.x);
        placed.y = static_cast<int>(star.y);
        placed.onImage = true;
        placed.bMag = 17.0f;
        placed.bvIndex = 0.65f;
        state.catalogue.catalogStars.push_back(placed);
      }
    }
    state.catalogue.catalogStars.push_back(CatalogStar{0, 0, 10, 10, 17.0f, 16.4f, 0.6f, true});
    state.measurements.sexStars[greenIndex] = state.measurements.sexStars[redIndex];
    state.measurements.sexStars[blueIndex] = state.measurements.sexStars[redIndex];
    state.catalogue.minStarValue = strict ? 0 : 50;
    SExtractorFillGrid(state.measurements, state.results, state.images, state.pixels, state.catalogue,
                       world.ui);
  }
  return 0;
}
