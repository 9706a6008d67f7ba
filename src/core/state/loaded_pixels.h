// The loaded pixels of the colour channels (1..3; index 0 unused), their
// ranges and saturation levels. Written by the loaders and the saturation
// levels (fits); read by the photometry, the SExtractor images and the
// calibrated images.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/constants.h"
#include "core/pixel_array.h"
#include "core/records.h"

namespace vellumar {

class ChannelPreload;  // sextractor/channel_preload.h

struct LoadedPixels {
  std::array<PixelArray, 4> imageData;  // channel pixels, x + y * naxis1
  // Per channel, the pixel value (in imageData's units) from which a star's
  // light counts as clipped; noSaturationLevel when none applies. Found
  // after each load (fits/saturation.h).
  std::array<int64_t, 4> saturationLevels{noSaturationLevel, noSaturationLevel, noSaturationLevel,
                                          noSaturationLevel};
  // The range of each loaded channel's values, written by the loaders.
  std::array<ChannelRange, 4> channelRanges;
  // The channels being loaded on a worker thread while SExtractor's runs
  // work (sextractor), taken over by the run's load; none otherwise.
  std::shared_ptr<ChannelPreload> preload;
};

}  // namespace vellumar
