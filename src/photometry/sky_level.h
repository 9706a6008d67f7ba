// The sky level of a whole channel: the value its background pixels have,
// in the units of the plane's values, for neutralising the background of a
// calibrated image. Not the per-cell levels of the photometry (those are the
// faint end of each cell and lie below the sky on purpose).
#pragma once

#include <optional>
#include <vector>

#include "core/records.h"
#include "fits/float_planes.h"

namespace vellumar {

// The median of the pixel values of each cell of the background grid
// (columns firstCol..lastCol, rows firstRow..lastRow, cut to the plane),
// then the median of those cell medians. NaN values are ignored; cells
// without a finite value are skipped. Nothing when no cell has one.
// The cells are measured on every core.
std::optional<float> gridSkyLevel(const FloatPlane& plane, const std::vector<std::vector<GridCell>>& grid);

// The median (the upper one of an even count) of the cells' medians, as
// gridSkyLevel takes it; nothing when there is none.
std::optional<float> skyOfCellMedians(std::vector<float> cellMedians);

// A median of the plane's values inside a border of `border` pixels (the
// whole plane when the border leaves nothing), clipped: values farther than
// three standard deviations (from the median absolute deviation) from the
// median are left out and the median taken again, until no more are left
// out. Stars and hot pixels do not move it. At most about four million
// values are looked at, evenly spread. NaN values are ignored; nothing when
// the plane has no finite value.
std::optional<float> robustSkyLevel(const FloatPlane& plane, int border);

}  // namespace vellumar
