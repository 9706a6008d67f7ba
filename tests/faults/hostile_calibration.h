// A whole Classic calibration on one image file chosen as the plate-solved
// image and as all three colour images, with the catalogue answer of a small
// generated field already on disk (no network): what the hostile-file tests
// and the memory measurement run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vellumar::testing {

struct CalibrationOutcome {
  bool calibrated = false;               // calibrateImage's result
  bool calibrateEnabled = false;         // the plate-solved image was accepted
  std::vector<std::string> messages;     // every message shown, in order
};

// Runs start-up in `programFolder`, chooses `image` for all four fields,
// writes the answer and presses "Calibrate Image" when it is enabled.
CalibrationOutcome calibrateOnImage(const std::filesystem::path& programFolder,
                                    const std::filesystem::path& image);

// The header cards of a tangent-plane plate solution at right ascension 150
// and declination 30 degrees, 1.2 arc seconds a pixel, reference pixel
// (crpix1, crpix2): the small generated field's sky.
std::vector<std::string> plateSolutionCards(double crpix1, double crpix2);

}  // namespace vellumar::testing
