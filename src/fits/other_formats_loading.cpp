// The loader of the formats read through cfitsio (8-bit, 16-bit with
// another scaling, 64-bit integer, 64-bit float): physical values, 8-bit
// data times 257, normalised 64-bit floats times 65535.
#include "fits/pixel_loading.h"

#include <exception>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/message_pump.h"
#include "fits/channel_ranges.h"
#include "fits/load_set.h"
#include "fits/parallel_load.h"
#include "fits/pixel_format.h"
#include "fits/scaled_forms.h"

namespace vellumar {

using namespace loading;

bool loadAllImageDataOtherFormats(ReuseKeys& reuse, LoadedPixels& pixels, const ChosenImages& images,
                                  Ui& ui) {
  try {
    LoadSet set = chosenFiles(images, images.fileType);
    for (int c = redIndex; c <= blueIndex; ++c) set.asStored[c] = false;
    MessagePump pump(ui);
    const auto none = [](int) { return Integer32{}; };
    // 8-bit data are loaded on the 16-bit scale, so that the sky levels and
    // fluxes keep their fractions and the minimum flux its meaning.
    const double scale = images.fileType == formatUnsigned8 ? eightBitScale : 1.0;
    const bool floating = images.fileType == formatFloat64;
    const ChannelCensus census =
        loadChannels(reuse, pixels, set, none, PhysicalValues{false, scale, nullptr, true}, &pump);
    bool normalised = false;
    if (floating) {
      const std::optional<FloatScale> found = dataScale(ui, census, true);
      if (!found) return false;
      normalised = *found == FloatScale::normalised;
    }
    if (normalised) loadChannels(reuse, pixels, set, none, PhysicalValues{false, normalisedScale}, &pump);
    setChannelRanges(pixels, images, images.fileType, normalised ? normalisedScale : scale, normalised,
                     census);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageDataOtherFormats.");
    return false;
  }
}

}  // namespace vellumar
