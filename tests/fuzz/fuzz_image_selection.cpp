// Choosing the images: the header, the pixel format, the plate solution, the
// field centre and the search radius of the plate-solved image, and the red
// image in the red-file mode (the red image carries the plate solution).
#include <cstddef>
#include <cstdint>

#include "core/constants.h"
#include "selection/image_selection.h"
#include "fuzz_world.h"

using namespace vellumar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz::writeInput("chosen.fit", data, size).string();
  {
    fuzz::World world;
    world.state.settings.calibrationMethod = 1;
    loadWcsImage(world.state.images, world.state.plate, world.state.solving, world.ui, path);
    loadRedImage(world.state.images, world.state.plate, world.state.solving, world.state.settings, world.ui,
                 path);
    loadGreenImage(world.state.images, world.ui, path);
    loadBlueImage(world.state.images, world.ui, path);
  }
  {
    fuzz::World world;
    world.state.settings.calibrationMethod = 1;
    world.ui.setText(Control::Edit5, "Using Red File");
    loadRedImage(world.state.images, world.state.plate, world.state.solving, world.state.settings, world.ui,
                 path);
  }
  return 0;
}
