// The "Calibrate Image" run: from the four chosen images to the factors on
// screen. Its steps, in order, are in calibration_steps.h.
#pragma once

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// calibrateImage ("Calibrate Image"): the whole calibration for the method in
// force (calibrationMethod) with the catalogue chosen when it starts
// (catalogue: NOMAD from the VizieR mirrors, Gaia DR3 from the TAP
// services). Reads the chosen files, the settings in the window and the
// catalogue's answer; writes catalogStars, the pixels and
// their saturationLevels, the star table StringGrid1, the ratios,
// colorFactors, stdDevs, starsUsedCount, saturatedStarCount and the result
// captions; for the SExtractor methods first checks the typed settings and
// runs SExtractor when the files changed since its last run; warns when the
// plate solution does not fit the images (checkPlateFit) and goes on.
// Fails: false at the first step that fails, after that step's message; an
// error raised in a step shows its text followed by
// "... in function Button3Click.". A run started while another one lets
// window messages run gives false at once, without a message. The run
// holds the program folder from its start to its end (holdFolderForRun):
// while another window or script runs there it waits up to 20 s, then gives
// false after "Another Vellumar run is using <folder>". Before its work it
// refuses a chosen file that changed since it was chosen
// (checkChosenFiles). The normal cursor shows again on every path. True
// when factors from at least one star are shown.
// It takes the whole state: it runs every step of the run (each step takes
// the parts it uses) and holds runInProgress from its start to its end.
bool calibrateImage(CalibrationState& state, Ui& ui);

}  // namespace vellumar
