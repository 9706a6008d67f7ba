// The FITS header reader and everything that reads a kept header: the
// keyword queries, the pixel-format tests, the colour filter and the
// PixInsight test. The input is a whole file chosen as the red and as the
// plate-solved image.
#include <cstddef>
#include <cstdint>

#include "core/constants.h"
#include "fits/fits_header.h"
#include "fits/pixel_format.h"
#include "fuzz_world.h"

using namespace vellumar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World world;
  CalibrationState& state = world.state;
  HeadlessUi& ui = world.ui;
  std::string path = fuzz::writeInput("header.fit", data, size).string();

  for (int slot : {redIndex, wcsIndex}) {
    state.images.imageInfo[slot].fileName = path;
    if (!loadFitsHeader(state.images, ui, slot)) continue;
    for (const char* keyword : {"BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "BZERO", "BSCALE", "CRVAL1",
                                "CRPIX2", "CD1_1", "CDELT2", "CROTA2", "end", " ", ""}) {
      getFitsDouble(state.images, ui, slot, keyword);
      getFitsInteger(state.images, ui, slot, keyword);
      getFitsString(state.images, ui, slot, keyword, "TAN");
      fitsKeywordPresent(state.images, ui, slot, keyword);
    }
    getTypeofFile(state.images, ui, slot);
  }
  isPixInsight(state.images, ui);
  filterColor(ui, path);
  return 0;
}
