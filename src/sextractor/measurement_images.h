// The images SExtractor is given for chosen files it cannot measure as they
// are: a plane of a colour image, an image in an extension or
// tile-compressed, a format beyond the first four, normalised floating-point
// data (whose fluxes would fall below the minimum flux), and a plate
// solution without pixels in the Sum field.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurement_settings.h"
#include "core/state/reuse_keys.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

struct SExtractorImages {
  // By channel 1..3: the name (in the program's folder) of the mono copy to
  // measure, or empty for the channel's own file.
  std::array<std::string, 4> measurement;
  // The copy to detect on, or empty for the Sum file itself, or for the red
  // image when detectOnRed.
  std::string detection;
  // The Sum field holds a plate solution without pixels: the red image
  // detects.
  bool detectOnRed = false;
};

// Decides, per channel, whether SExtractor needs a copy and writes the copies
// into `programFolder`, replacing earlier ones: a channel measures on its own
// file when it is an image in the primary array stored as its format code 1
// to 4 says (readAsStored) and is not normalised; otherwise the channel's
// loaded pixels (loadAllImageDataByFormat: BZERO, BSCALE and the 0..65535 scale of
// normalised and 8-bit data applied, blank pixels as NaN) are written as "rFlux_temp_vell.FIT",
// "gFlux_temp_vell.FIT", "bFlux_temp_vell.FIT" (writeMonoCopy, the image's
// own keywords kept). The Sum image detects as it is when stored so too; a
// colour image or any other form there is written as "wcs_temp_vell.FIT",
// the mean of its planes. With pixInsightCopies the channels measure on
// the PixInsight copies and get none here. Checking 32-bit float data for
// normalised values loads their pixels, which are released again when they
// are not (pixelFileSet then kept as it was). Writes the copies' names into
// `copies`; the loads write the pixels (imageData, channelRanges) and
// pixelFileSet, and a written copy finds the saturationLevels of the loaded
// pixels afresh. False when the pixels could not be loaded (the loader has
// shown why); copy errors raise OperationError.
bool prepareSExtractorImages(ReuseKeys& reuse, LoadedPixels& pixels, const WorkFolders& folders,
                             const MeasurementSettings& measuring, const ChosenImages& images, Ui& ui,
                             bool pixInsightCopies, const std::filesystem::path& programFolder,
                             SExtractorImages& copies);

}  // namespace vellumar
