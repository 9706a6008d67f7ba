// The plate solution straight from header cards, without a file around
// them: the input is cut into 80-character cards. Read through wcslib (and
// as an IRAF distortion's linear part), sky and pixels converted both ways
// at the corners, the middle and far outside, and the whole reading of the
// WCS field's header: the parameter set, the centre and the search radius.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "astrometry/field_position.h"
#include "astrometry/plate_solution.h"
#include "astrometry/wcs_transforms.h"
#include "core/constants.h"
#include "fuzz_world.h"

using namespace vellumar;

namespace {

void convertBothWays(PlateSolution& solution) {
  const std::pair<double, double> pixels[] = {{1, 1}, {0.5, 4000.5}, {2048.5, 1024.5}, {-1e6, 3e7}, {1e300, -1e300}};
  for (auto [x, y] : pixels) {
    try {
      double ra = 0, dec = 0, px = 0, py = 0;
      if (solution.toSky(x, y, ra, dec)) solution.toPixel(ra, dec, px, py);
      solution.toPixel(x, y, px, py);
    } catch (const std::exception&) {
      // wcslib's errors come back as exceptions with its message.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> cards;
  const char* text = reinterpret_cast<const char*>(data);
  for (size_t at = 0; at < size; at += 80) cards.emplace_back(text + at, std::min<size_t>(80, size - at));

  std::string refusal;
  isClassicTanForm(cards);
  if (auto solution = PlateSolution::read(cards, refusal)) convertBothWays(*solution);
  if (!irafDistortion(cards).empty())
    if (auto linear = PlateSolution::read(irafLinearPart(cards), refusal)) convertBothWays(*linear);

  fuzz::World world;
  CalibrationState& state = world.state;
  state.images.fitsHeaders[wcsIndex] = cards;
  if (loadWCS_KeyWords(state.plate, state.images, world.ui, wcsIndex) &&
      getCenterOfImage(state.images, state.plate, world.ui, wcsIndex))
    getSearchRadius(state.plate, state.images, world.ui, wcsIndex);
  return 0;
}
