// What the measurement of the stars found: the background grid and levels
// (photometry), SExtractor's detections (run, sextractor) and the stars left
// out as clipped (photometry, sextractor). Read by the star table and the
// star map.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace vellumar {

// The cells' medians of one channel as the background levels' estimation
// counted them (photometry/background.h): the median (the upper one of an
// even count) of each cell's values, for the sky level of the calibrated
// images. Kept only where those values are the file's own and every cell's
// median was found above 0; `file` is empty otherwise.
struct CellMedians {
  std::string file;                          // the file measured ...
  FileIdentity identity;                     // ... as it was chosen and loaded
  ImageLayout layout;                        // the plane measured
  std::vector<std::vector<GridCell>> grid;   // the cells, as bgGrid was
  std::vector<std::vector<int32_t>> values;  // [i][j]
};

struct Measurements {
  std::vector<std::vector<GridCell>> bgGrid;                // [i][j]
  std::vector<std::vector<std::vector<int32_t>>> bgLevels;  // [c][i][j], empty until the first estimation
  std::array<CellMedians, 4> bgMedians;                     // by channel, with the levels
  std::array<std::vector<tSexStar>, 4> sexStars;            // detections by channel
  // Stars of the last fill left out because their light is clipped.
  int32_t saturatedStarCount = 0;
  // Their records in catalogStars (indices), for the star map.
  std::vector<int32_t> saturatedStars;
};

}  // namespace vellumar
