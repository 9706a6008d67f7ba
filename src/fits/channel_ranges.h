// The range of each loaded channel's values (channelRanges), written after
// every load.
#pragma once

#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "fits/float_values.h"

namespace vellumar::loading {

// The channels' ranges after a load; their blank pixels from the census of
// floating-point data (integer data have none).
void setChannelRanges(LoadedPixels& pixels, const ChosenImages& images, int formatCode,
                      double loadedPerPhysical, bool unitFloats, const ChannelCensus& census = {});

}  // namespace vellumar::loading
