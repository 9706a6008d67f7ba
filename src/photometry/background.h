// The local sky background: a grid of cells over the usable image area (the
// image less the dead-zone border on every side) and one level per channel
// and cell, taken from the faint end of the cell's pixel values.
//
// Cells are in pixels of the red image, columns and rows from 0 as stored,
// bounds inclusive. bgGrid[i][j] is cell i along the columns and j along
// the rows; bgLevels[c][i][j] its level in channel c + 1 (0 red, 1 green,
// 2 blue), in the pixels' own units.
#pragma once

#include <cstdint>
#include <vector>

#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurements.h"
#include "core/state/menu_settings.h"
#include "core/state/plate_model.h"
#include "core/state/run_flags.h"
#include "core/ui.h"

namespace vellumar {

// The largest grid accepted, in cells a side.
inline constexpr int32_t maxGridSize = 1000;

// A cell of the background grid by its indices.
struct GridIndex {
  int32_t i = 0;  // along the columns
  int32_t j = 0;  // along the rows
};

// createGrids: divides the usable area into GridSize x GridSize cells.
//   Reads:  GridSize, deadZoneWidth, imageInfo[redIndex].naxis1/naxis2.
//   Writes: bgGrid: neighbouring cells do not overlap; the last column and
//           row of cells end at the dead zone (never beyond the image), so
//           they may be narrower than the others or empty.
//   Fails:  a grid size outside 1..maxGridSize (bgGrid left empty) or a
//           raised error: its text with "... in function createGrids",
//           false.
bool createGrids(Measurements& measurements, const MenuSettings& settings, const ChosenImages& images,
                 const PlateModel& plate, Ui& ui);

// getBackGroundLevel: the sky level of every cell in the three channels,
// the mean of the values from 1 % to 16 % of the cell's sorted values
// (negatives read as 0), truncated toward zero; in 32-bit floats, exactly.
// Blank pixels (blankPixel, no value) are passed over: the cell's other
// values give its level, 0 when it holds blanks only.
//   Reads:  GridSize, bgGrid, imageData[1..3], imageInfo[redIndex].naxis1.
//   Writes: bgLevels (3 x GridSize x GridSize, reallocated), channel, i, j
//           in ascending order; bgMedians (cleared first, then per channel
//           once every cell is measured): the cells' medians, where the
//           counting or the selection of the levels holds every cell's,
//           above 0, and the loaded values are the file's own (16- or
//           32-bit integers stored unscaled, loaded at their own scale, no
//           blank pixels, the file as chosen).
//   Fails:  false, with the levels filled so far, when a cell holds no pixel
//           (the QuickSort message ending "The Dead Zone value may be too
//           high."), a pixel read fails (getPixelValues has reported it and
//           set pixelReadError), or after "... in function
//           getBackGroundLevel" following a raised error's text (bgGrid not
//           built for GridSize, say), the cursor then set to normal.
// Lets window messages run at a bounded rate, and twice at the end.
bool getBackGroundLevel(RunFlags& run, Measurements& measurements, const MenuSettings& settings,
                        const ChosenImages& images, const LoadedPixels& pixels, Ui& ui);

// QuickSort: sorts values[lo..hi] ascending in place.
//   Fails: an index outside `values` (an empty range, hi = lo - 1, is one)
//          shows "Range check error\nin procedure QuickSort.\nThe Dead Zone
//          value may be too high." and returns false.
bool QuickSort(Ui& ui, std::vector<int32_t>& values, int32_t lo, int32_t hi);

// findGridCell: the first cell that holds pixel (x, y) (columns and rows
// from 0), i outer and j inner, into `cell`; false, `cell` unchanged, when
// no cell holds it. Never fails.
bool findGridCell(const Measurements& measurements, int32_t x, int32_t y, GridIndex& cell);

// getBackGroundGrid: the cell that holds pixel (x, y) (columns and rows
// from 0).
//   Reads:  bgGrid.
//   Writes: cell := the first such cell, i outer and j inner; unchanged when
//           no cell holds the pixel.
//   Fails:  "... in function getBackGroundGrid." after a raised error's
//           text.
void getBackGroundGrid(const Measurements& measurements, Ui& ui, int32_t x, int32_t y, GridIndex& cell);

}  // namespace vellumar
