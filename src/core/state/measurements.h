// What the measurement of the stars found: the background grid and levels
// (photometry), SExtractor's detections (run, sextractor) and the stars left
// out as clipped (photometry, sextractor). Read by the star table and the
// star map.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/records.h"

namespace vellumar {

struct Measurements {
  std::vector<std::vector<GridCell>> bgGrid;               // [i][j]
  std::vector<std::vector<std::vector<int32_t>>> bgLevels;  // [c][i][j], empty until the first estimation
  std::array<std::vector<tSexStar>, 4> sexStars;           // detections by channel
  // Stars of the last fill left out because their light is clipped.
  int32_t saturatedStarCount = 0;
  // Their records in catalogStars (indices), for the star map.
  std::vector<int32_t> saturatedStars;
};

}  // namespace vellumar
