// The saved Gaia answer "gaia.csv": its rows cut into CSV fields, its start
// read as a TAP error document, and the whole parsed into catalogue stars
// with the window's default filter settings and a date far from Gaia's
// epoch, so that every position is carried.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/gaia_parser.h"
#include "catalogue/tap_error.h"
#include "fuzz_world.h"

using namespace vellumar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields;
  splitCsvFields(text, fields);
  tapErrorMessage(text);

  fuzz::World world;
  fuzz::writeInput(gaiaAnswerFileName, data, size);
  loadGaiaData(world.state.pixels, world.state.catalogue, world.state.results, world.state.scratch,
               world.state.folders, world.state.reuse, world.ui, 2031.5);
  return 0;
}
