// The outcome of a calibration: the ratios of the stars used, the factors
// and their spreads, and the images they were found for. The ratios are
// written by the star-table fill (photometry, sextractor), the factors by
// the statistics (calibration); read by the result views and the calibrated
// images.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace vellumar {

struct Results {
  std::array<float, 4> colorFactors{};  // by channel; red 1.00
  std::array<float, 4> stdDevs{};
  std::vector<float> greenRatios;  // per star of the table
  std::vector<float> blueRatios;
  // Each catalogue star's ratios as the last fill measured them, by
  // catalogStars index (measured false for a star without a row): what the
  // factor plot and the star-table file show in full precision.
  std::vector<StarRatios> measuredRatios;
  int32_t starsUsedCount = 0;
  // The NOMAD adjustment's factors (1 when off); set at start-up and kept
  // through the parser.
  float greenNomadFactor = 1.0f;
  float blueNomadFactor = 1.0f;
  // fileSetKey of the images the factors on screen were found for: set when
  // a run shows them, empty while none are shown (resetResults). The
  // calibrated images are made only while those images are the chosen ones.
  std::string resultFileSet;
  // The fit check of the plate solution against the images, when it found
  // that the solution does not fit them: "3 of 40 bright catalogue stars lie
  // on stars of the image." (run/plate_fit); empty when it fits or the
  // check could not tell, and cleared with the result (resetResults).
  std::string fitCount;
};

}  // namespace vellumar
