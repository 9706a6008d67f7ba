// The name of the catalogue whose photometry the calibration uses, as the
// pictures and reports name it.
#pragma once

#include <string>

#include "core/calibration_state.h"

namespace vellumar {

// photometryCatalogueName: "NOMAD", the one catalogue the program asks
// today. Every picture and report that names the catalogue takes it from
// here, so that a second catalogue is one more case. Never fails.
std::string photometryCatalogueName(const CalibrationState& state);

}  // namespace vellumar
