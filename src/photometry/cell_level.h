// The level of one background cell from its pixels, exactly as a sort of
// the cell would give it: the scratch an estimation keeps between cells and
// the ways of ranking a cell's values (counting, selection, blanks passed
// over). Used by the background levels (background.h) only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/records.h"
#include "photometry/pixel_access.h"

namespace vellumar {

// The count of columns (or rows) first .. last; 0 when last is before first.
inline int64_t spanOf(int32_t first, int32_t last) { return std::max<int64_t>(0, int64_t(last) - first + 1); }

// The scratch of one estimation: the counting bins (all zero between cells)
// and the one buffer, grown to the largest cell measured so far.
struct LevelScratch {
  std::vector<uint32_t> bins;
  std::vector<int32_t> buffer;
  size_t bufferSize = 0;
  // The last cell held values beyond 16 bits: the next cell of the channel
  // most likely does too, so its 16-bit counting pass is skipped.
  bool lastCellWide = false;
};

// The level of values[0 .. k - 1] (already raised to 0) by a selection of
// the range and a sort of it alone; the buffer is reordered. With `median`,
// also the values' median (the upper one of an even count).
int32_t levelBySelection(std::vector<int32_t>& values, int64_t k, std::optional<int32_t>* median = nullptr);

// The scratch's buffer, grown to the largest cell measured so far.
std::vector<int32_t>& workBuffer(LevelScratch& scratch);

// The level of a cell inside the loaded pixels (insideBlock), blank pixels
// passed over where the channel holds any. Reads the pixels and the scratch
// only, so cells may be measured on several threads, each with scratch of
// its own. With `median`, also the median of the cell's values raised to 0
// (the upper one of an even count) where the level's counting or selection
// holds it: in a channel without blank pixels, of values in one 16-bit span;
// nothing otherwise.
int32_t levelOfInsideCell(const PixelBlock& block, const GridCell& cell, bool blanks, LevelScratch& scratch,
                          std::optional<int32_t>* median = nullptr);

}  // namespace vellumar
