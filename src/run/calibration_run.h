// The "Calibrate Image" run: from the chosen images to the factors on screen.
#pragma once

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The whole calibration for the chosen method (Button3 "Calibrate Image"):
// checks the pixel formats, runs SExtractor when a SExtractor method is chosen
// and the files changed, downloads and parses the catalogue, measures the
// stars (own aperture photometry or SExtractor's catalogues), fills the star
// table and shows the factors. Stops at the first failing step, which has
// reported itself; the cursor is normal again on every path. A run started
// while another one is letting window messages run is refused (false, no
// message). True when the factors were computed and shown.
bool Button3Click(CalibrationState& state, Ui& ui);

// True when the green and blue images have the red image's pixel format;
// otherwise shows "Bits/Pixel does not match in the three RGB files. ".
bool checkBitsPerPixel(CalibrationState& state, Ui& ui);

// Puts the caret of each file field after its last character, so that the
// end of a long path shows.
void showFileNameEnds(Ui& ui);

}  // namespace vellumar
