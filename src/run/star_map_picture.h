// The picture under the star map: the three channels calibrated with the
// factors in force (or with none before a calibration), shrunk by averaging
// blocks of pixels and stretched for the eye.
#pragma once

#include <cstdint>
#include <vector>

#include "core/state/chosen_images.h"
#include "core/state/measurements.h"
#include "core/state/plate_model.h"
#include "core/ui.h"

namespace vellumar {

struct MapPicture {
  int32_t width = 0;        // picture pixels
  int32_t height = 0;
  int32_t imageWidth = 0;   // the red image's pixels
  int32_t imageHeight = 0;
  int32_t step = 1;         // image pixels per picture pixel, both ways
  // Red, green, blue bytes per pixel, picture rows from the top. The image
  // is shown as FITS viewers show it: its row 0 at the bottom. Image pixel
  // (x, y) lies in picture pixel (x / step, height - 1 - y / step).
  std::vector<uint8_t> rgb;
};

// Reads the chosen channels (readCalibratedChannels) and makes a picture of
// at most maxWidth x maxHeight pixels (at least 1 x 1) with the smallest
// whole step that fits. The stretch is the same for the three channels,
// black a little below the common sky level, so that the colours are those
// of the calibrated image. Raises OperationError as
// readCalibratedChannels does.
MapPicture starMapPicture(const ChosenImages& images, const PlateModel& plate,
                          const Measurements& measurements, const Ui& ui, int maxWidth, int maxHeight);

}  // namespace vellumar
