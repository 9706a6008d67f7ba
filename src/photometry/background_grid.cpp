#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.h"
#include "photometry/background.h"

namespace vellumar {

// With W x H the red image and dz the dead zone, each cell spans cw + 1
// columns and ch + 1 rows, cw and ch being the usable width W - 2 dz and
// height H - 2 dz divided by the grid size and truncated. Cell i starts one
// column after cell i - 1 ends (the first at dz), so neighbours do not
// overlap; a cell ends at W - dz (and never beyond the last column W - 1),
// rows likewise, which may leave the last cells narrower or empty.
bool createGrids(Measurements& measurements, const MenuSettings& settings, const ChosenImages& images,
                 const PlateModel& plate, Ui& ui) {
  try {
    int32_t n = settings.GridSize;
    measurements.bgGrid.clear();
    if (n < 1 || n > maxGridSize)
      throw OperationError("The background grid size " + std::to_string(n) + " is outside 1 to " +
                           std::to_string(maxGridSize) + ".");
    measurements.bgGrid.assign(n, std::vector<GridCell>(n));
    int64_t width = images.imageInfo[redIndex].naxis1;
    int64_t height = images.imageInfo[redIndex].naxis2;
    int64_t dz = plate.deadZoneWidth;
    auto cellSize = [n](int64_t usable) {
      return static_cast<int64_t>(std::trunc(static_cast<double>(usable) / n));
    };
    int64_t cw = cellSize(width - 2 * dz);
    int64_t ch = cellSize(height - 2 * dz);
    // The last cells are cut at the border; with no border, at the image's edge.
    int64_t colLimit = std::min(width - dz, width - 1);
    int64_t rowLimit = std::min(height - dz, height - 1);
    auto narrow = [](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) {
        GridCell& cell = measurements.bgGrid[i][j];
        int64_t firstCol = i == 0 ? dz : int64_t(measurements.bgGrid[i - 1][j].lastCol) + 1;
        int64_t firstRow = j == 0 ? dz : int64_t(measurements.bgGrid[i][j - 1].lastRow) + 1;
        cell.firstCol = narrow(firstCol);
        cell.lastCol = narrow(std::min(firstCol + cw, colLimit));
        cell.firstRow = narrow(firstRow);
        cell.lastRow = narrow(std::min(firstRow + ch, rowLimit));
      }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function createGrids");
    return false;
  }
}

bool findGridCell(const Measurements& measurements, int32_t x, int32_t y, GridIndex& cell) {
  for (size_t i = 0; i < measurements.bgGrid.size(); ++i)
    for (size_t j = 0; j < measurements.bgGrid[i].size(); ++j) {
      const GridCell& c = measurements.bgGrid[i][j];
      if (c.firstCol <= x && x <= c.lastCol && c.firstRow <= y && y <= c.lastRow) {
        cell = {static_cast<int32_t>(i), static_cast<int32_t>(j)};
        return true;
      }
    }
  return false;
}

void getBackGroundGrid(const Measurements& measurements, Ui& ui, int32_t x, int32_t y, GridIndex& cell) {
  try {
    findGridCell(measurements, x, y, cell);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getBackGroundGrid.");
  }
}

}  // namespace vellumar
