// SExtractor's ASCII catalogues: the lines of one file read into a detection
// list with the strict and the relaxed criteria, sorted by row, and searched
// for a few positions as the star matching does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/nomad_parser.h"
#include "core/constants.h"
#include "fuzz_world.h"
#include "sextractor/sextractor_catalog.h"

using namespace vellumar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path path = fuzz::writeInput("r.txt", data, size);
  for (bool strict : {true, false}) {
    fuzz::World world;
    CalibrationState& state = world.state;
    readTextLines(path, state.workList);
    state.useSExtractor = strict;
    state.sexStars[redIndex].resize(state.workList.size() > 11 ? state.workList.size() - 11 : 0);
    readSExtractorCatalog(state, world.ui, redIndex);
    sortRGBData(state.sexStars[redIndex]);
    for (int x : {0, 1, 50, -1}) {
      for (int y : {0, 1, 100, -1}) findDetection(state, redIndex, x, y);
    }
    for (const tSexStar& star : state.sexStars[redIndex]) {
      findDetection(state, redIndex, static_cast<int>(star.x), static_cast<int>(star.y));
    }
  }
  return 0;
}
