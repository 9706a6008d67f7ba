// The 32-bit integer loader (format 3): the stored words unchanged.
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

namespace vellumar {

using namespace loading;

bool loadAllImageDataInt32(ReuseKeys& reuse, LoadedPixels& pixels, const ChosenImages& images, Ui& ui) {
  try {
    if (isPixInsight(images, ui)) {
      showPixInsightIntegerMessage(ui);
      return false;
    }
    LoadSet set = chosenFiles(images, formatInteger32);
    MessagePump pump(ui);
    loadChannels(
        reuse, pixels, set, [](int) { return Integer32{}; }, PhysicalValues{}, &pump);
    setChannelRanges(pixels, images, formatInteger32, 1.0, false);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageDataInt32.");
    return false;
  }
}

void showPixInsightIntegerMessage(Ui& ui) {
  ui.showMessage(
      "Vellumar does not use PixInsight\n"
      "32-bit signed or unsigned integer files.\n"
      "\n"
      "Try 32-bit Floating Point.\n");
}

}  // namespace vellumar
