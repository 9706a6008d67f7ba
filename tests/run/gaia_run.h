// A calibration with the Gaia DR3 catalogue, for the tests while the run
// offers NOMAD alone: the steps of a Classic "Calibrate Image" run with the
// Gaia download and parser in place of NOMAD's, on a window started over a
// scratch program folder, with the four images of a synthetic field chosen
// as a user chooses them.
#pragma once

#include <filesystem>
#include <string>

#include "catalogue/gaia_download.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {

// calibrateWithGaia: checkChannelFiles .. checkImageSizes, clearLastResults,
// downloadGaia from `services`, loadGaiaData at the images' epoch
// (imageEpoch), loadChannelPixels, measureBackground,
// getCCDsoftXYstarLocations, fillStarTable, releaseUnkeptImageData,
// showCalibration; a failure once the previous result is cleared clears it
// (resetResults). True when factors are shown.
bool calibrateWithGaia(CalibrationState& state, Ui& ui, const GaiaTapServices& services);

// A started window over its own program folder.
struct GaiaWindow {
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  GaiaWindow();
  // The field's red, green, blue and plate-solved images chosen by
  // double-clicking their fields.
  void choose(const synthetic::SyntheticField& field);
};

}  // namespace vellumar::testing
