// The local sky background: a grid of cells over the usable image area (the
// image less the dead-zone border on every side) and one level per channel
// and cell, taken from the faint end of the cell's pixel values.
//
// Cells are in pixels of the red image, columns and rows from 0, bounds
// inclusive. bgGrid[i][j] is cell i along the columns and j along the rows;
// bgLevels[c][i][j] its level in channel c + 1 (0 red, 1 green, 2 blue).
#pragma once

#include <cstdint>
#include <vector>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The largest grid accepted, in cells a side.
inline constexpr int32_t maxGridSize = 1000;

// A cell of the background grid by its indices.
struct GridIndex {
  int32_t i = 0;  // along the columns
  int32_t j = 0;  // along the rows
};

// Builds state.bgGrid as GridSize x GridSize cells over the red image
// (imageInfo[redIndex] NAXIS1 x NAXIS2) less deadZoneWidth on every side.
// Each cell spans cw + 1 columns and ch + 1 rows, cw and ch being the usable
// width and height divided by the grid size and truncated; neighbours do not
// overlap, and the last cells are cut at W - deadZoneWidth and H -
// deadZoneWidth (and never beyond the last column W - 1 or row H - 1), so
// they may be narrower or empty.
// False, with "... in function createGrids" after the error's text, when the
// grid size is outside 1..maxGridSize (bgGrid is then left empty) or an error
// is raised.
bool createGrids(CalibrationState& state, Ui& ui);

// Fills state.bgLevels (3 x GridSize x GridSize, reallocated) for the three
// channels from the cells of bgGrid, channel, i, j in ascending order: with
// k values in the cell (negatives read as 0) and h = k - 1, lo = h * 0.01
// and m = h * 0.15, each kept as a 32-bit float and rounded half to even;
// the level is the 32-bit float sum of the sorted values lo .. lo + m in
// ascending order, divided by m + 1, kept as a 32-bit float and truncated
// toward zero. The values are counted rather than sorted, with the same
// result. Lets window messages run at a bounded rate, and twice at the end.
// False, with the levels filled so far: a cell holds no pixel (the QuickSort
// message ending "The Dead Zone value may be too high."); a pixel read fails
// (getPixelValues has reported it); or "... in function getBackGroundLevel"
// after the text of a raised error (bgGrid not built for GridSize, for
// instance), the cursor then set to normal.
bool getBackGroundLevel(CalibrationState& state, Ui& ui);

// Sorts values[lo..hi] ascending in place (a recursive quicksort with the
// middle element as pivot). An index outside `values`, as an empty range
// (hi = lo - 1) gives, shows "Range check error", "\nin procedure
// QuickSort.\n" and "The Dead Zone value may be too high." and returns false.
bool QuickSort(Ui& ui, std::vector<int32_t>& values, int32_t lo, int32_t hi);

// Sets `cell` to the first cell of bgGrid (i outer, j inner) whose bounds
// hold pixel (x, y) (columns and rows from 0); leaves it unchanged when no
// cell holds it.
void getBackGroundGrid(const CalibrationState& state, Ui& ui, int32_t x, int32_t y, GridIndex& cell);

}  // namespace vellumar
