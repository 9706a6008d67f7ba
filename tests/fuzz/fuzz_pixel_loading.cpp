// The four pixel loaders and the scaled PixInsight copies. The input is one
// file chosen for all three colour channels and as the plate-solved image;
// its header decides the loader, as in a calibration run, and every loader
// whose format the header does not claim reads it too, since the loaders
// themselves must stand any bytes after the header.
#include <cstddef>
#include <cstdint>

#include "core/constants.h"
#include "fits/fits_header.h"
#include "fits/pixel_format.h"
#include "fits/pixel_loading.h"
#include "fuzz_world.h"

using namespace vellumar;

namespace {

void chooseForAllSlots(CalibrationState& state, HeadlessUi& ui, const std::string& path) {
  for (int slot = redIndex; slot <= wcsIndex; ++slot) {
    state.images.imageInfo[slot].fileName = path;
    loadFitsHeader(state.images, ui, slot);
    if (slot <= blueIndex) state.images.fileTypes[slot] = getTypeofFile(state.images, ui, slot);
  }
  for (Control field : {Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5}) ui.setText(field, path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz::writeInput("pixels.fit", data, size).string();
  // The headers are read once; each loader then starts from arrays that hold
  // no kept image set, as if it were the first to run on these files.
  fuzz::World world;
  chooseForAllSlots(world.state, world.ui, path);
  using Loader = bool (*)(CalibrationState&, Ui&);
  const Loader loaders[] = {
      [](CalibrationState& s, Ui& ui) { return loadAllImageData(s.reuse, s.pixels, s.images, ui); },
      [](CalibrationState& s, Ui& ui) {
        return loadAllImageDataFloat32(s.reuse, s.pixels, s.folders, s.images, ui);
      },
      [](CalibrationState& s, Ui& ui) { return loadAllImageDataInt32(s.reuse, s.pixels, s.images, ui); },
      [](CalibrationState& s, Ui& ui) { return loadAllImageDataFloat16(s.reuse, s.pixels, s.images, ui); },
      [](CalibrationState& s, Ui& ui) { return copyTimes40k(s.folders, s.images, ui); }};
  for (Loader loader : loaders) {
    world.state.reuse.pixelFileSet.clear();
    for (auto& channel : world.state.pixels.imageData) channel.clear();
    loader(world.state, world.ui);
  }
  return 0;
}
