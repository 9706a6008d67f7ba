// The small generated star field that the calibration target measures and
// whose files seed its corpus: the seed generator and the target must agree
// on it, so that the catalogue answer covers the images the fuzzer mutates.
#pragma once

#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::fuzz {

inline synthetic::FieldOptions smallFieldOptions(synthetic::PixelFormat format) {
  synthetic::FieldOptions options;
  options.width = 96;
  options.height = 64;
  options.format = format;
  options.plateSolution = synthetic::PlateSolution::CdeltCrota;
  options.counts = {.solar = 12, .border = 2, .offImage = 2, .offColour = 3, .offMagnitude = 2, .crowded = 2};
  options.baseName = "small";
  return options;
}

}  // namespace vellumar::fuzz
