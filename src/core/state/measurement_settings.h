// The settings of the measurement that only the settings file holds. Read
// from it at start-up (run/settings_file), never written by the program
// otherwise; read by the saturation levels (fits) and the SExtractor runs.
#pragma once

#include <optional>

namespace vellumar {

struct MeasurementSettings {
  // The "saturationLevel" setting: a level the user set for every channel,
  // in the data's own units (after BZERO/BSCALE); empty for automatic.
  std::optional<double> saturationLevelSetting;
  // The "seeingFwhm" setting: the stars' FWHM in pixels that the SExtractor
  // runs are told; empty for the width measured by a first pass.
  std::optional<double> seeingFwhmSetting;
};

}  // namespace vellumar
