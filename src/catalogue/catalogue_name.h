// The name of the catalogue whose photometry the calibration uses, as the
// pictures and reports name it.
#pragma once

#include <string>

namespace vellumar {

// photometryCatalogueName: "NOMAD", the one catalogue the program asks
// today. Every picture and report that names the catalogue takes it from
// here, so that a second catalogue is one more case (which then reads the
// part that says which catalogue is asked). Never fails.
std::string photometryCatalogueName();

}  // namespace vellumar
