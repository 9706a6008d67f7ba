// The colour channels' pixels loaded on a worker thread while SExtractor's
// runs work, so that the run's own load and saturation scan cost nothing
// after them: the load the run makes next (loadChannelPixels), made ahead
// on copies of what it reads and taken over only when those are still the
// same.
#pragma once

#include <memory>

#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurement_settings.h"
#include "core/state/reuse_keys.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

// startChannelPreload: pixels.preload := a load of the red, green and blue
// images on a thread of its own (loadAllImageDataByFormat, then
// findSaturationLevels), into pixels and keys of its own, from copies of
// `folders`, `measuring` and `images` and of the file fields and the
// forcePixInsight check `ui` shows now. Its messages go nowhere: a load
// that fails is made again by the run, which then reports it. Not for
// 32-bit floating-point data, whose load writes copies and keeps pixels
// between runs (pixels.preload then stays empty), nor for PixInsight data.
// Never fails; the thread's errors end its load as failed.
void startChannelPreload(LoadedPixels& pixels, const WorkFolders& folders, const MeasurementSettings& measuring,
                         const ChosenImages& images, Ui& ui);

// takePreloadedChannels: waits for pixels.preload to end, then, when it
// loaded the images `images` and the file fields and forcePixInsight check
// of `ui` still name (the same files, identities, headers and forms), moves
// its pixels, ranges and saturation levels into `pixels` and its
// pixelFileSet into `reuse`: what loadChannelPixels would write. True then;
// false (nothing written) when there was none, it failed or the images
// differ. pixels.preload is empty afterwards either way. Never fails.
bool takePreloadedChannels(ReuseKeys& reuse, LoadedPixels& pixels, const ChosenImages& images, const Ui& ui);

// dropChannelPreload: pixels.preload ended (waited for) and emptied.
void dropChannelPreload(LoadedPixels& pixels);

}  // namespace vellumar
