#include "photometry/background.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/message_pump.h"
#include "photometry/pixel_access.h"

namespace vellumar {

namespace {

// Values up to this bound are ranked by counting; anything brighter by a
// selection over a copy of the cell.
constexpr int32_t countingRange = 65536;

int64_t spanOf(int32_t first, int32_t last) { return std::max<int64_t>(0, int64_t(last) - first + 1); }

// The positions of the level's range in the sorted cell of k values:
// lo = (k - 1) * 1 % and m = (k - 1) * 15 %, each product kept as a 32-bit
// float and rounded half to even; the level averages sorted[lo .. lo + m].
struct LevelRange {
  int64_t lo = 0;
  int64_t m = 0;
};

LevelRange levelRange(int64_t k) {
  int64_t h = k - 1;
  float loProduct = static_cast<float>(static_cast<long double>(h) * 0.01L);
  float mProduct = static_cast<float>(static_cast<long double>(h) * 0.15L);
  return {static_cast<int64_t>(std::nearbyint(loProduct)), static_cast<int64_t>(std::nearbyint(mProduct))};
}

// One step of the 32-bit float accumulator: the exact sum rounded once.
float accumulate(float sum, int32_t value) {
  return static_cast<float>(static_cast<long double>(sum) + value);
}

int32_t levelFromSum(float sum, int64_t m) {
  float mean = static_cast<float>(static_cast<long double>(sum) / static_cast<long double>(m + 1));
  return static_cast<int32_t>(std::trunc(mean));
}

// The scratch of one estimation: the counting bins (all zero between cells)
// and the one buffer of the largest cell's size, made when first needed.
struct LevelScratch {
  std::vector<uint32_t> bins;
  std::vector<int32_t> buffer;
  size_t bufferSize = 0;
};

// The level of values[0 .. k - 1] (already raised to 0) by a selection of
// the range and a sort of it alone; the buffer is reordered.
int32_t levelBySelection(std::vector<int32_t>& values, int64_t k) {
  LevelRange r = levelRange(k);
  auto begin = values.begin();
  auto end = begin + k;
  auto first = begin + r.lo;
  auto last = first + r.m;  // inclusive
  std::nth_element(begin, first, end);
  if (last > first) {
    std::nth_element(first + 1, last, end);
    std::sort(first + 1, last);
  }
  float sum = 0;
  for (auto it = first; it <= last; ++it) sum = accumulate(sum, *it);
  return levelFromSum(sum, r.m);
}

// The level from the counts of the values minValue..maxValue, k in all; the
// bins are cleared again.
int32_t levelByCounting(std::vector<uint32_t>& bins, int32_t minValue, int32_t maxValue, int64_t k) {
  LevelRange r = levelRange(k);
  int64_t wantFirst = r.lo;
  int64_t wantLast = r.lo + r.m;
  float sum = 0;
  int64_t position = 0;  // sorted index of the first value of the bin
  for (int32_t v = minValue; v <= maxValue && position <= wantLast; ++v) {
    int64_t count = bins[v];
    if (count == 0) continue;
    int64_t from = std::max(position, wantFirst);
    int64_t to = std::min(position + count - 1, wantLast);
    for (int64_t p = from; p <= to; ++p) sum = accumulate(sum, v);
    position += count;
  }
  std::memset(&bins[minValue], 0, sizeof(uint32_t) * (size_t(maxValue) - minValue + 1));
  return levelFromSum(sum, r.m);
}

std::vector<int32_t>& workBuffer(LevelScratch& scratch) {
  if (scratch.buffer.size() < scratch.bufferSize) scratch.buffer.resize(scratch.bufferSize);
  return scratch.buffer;
}

// The level of one cell of one channel. False when a pixel read failed (the
// error has been reported) or the cell is empty (QuickSort has reported it).
bool cellLevel(CalibrationState& state, Ui& ui, int channel, const GridCell& cell,
               LevelScratch& scratch, int32_t& level) {
  int64_t k = spanOf(cell.firstCol, cell.lastCol) * spanOf(cell.firstRow, cell.lastRow);
  if (k == 0) {
    // Sorting the empty range steps outside the buffer and reports it.
    QuickSort(ui, workBuffer(scratch), 0, -1);
    return false;
  }
  PixelBlock block = checkPixelBlock(state, channel, cell.firstCol, cell.firstRow, cell.lastCol, cell.lastRow);
  if (!block.inside()) {
    // Read in the plain order so that the first bad read is the one reported.
    std::vector<int32_t>& buffer = workBuffer(scratch);
    int64_t n = 0;
    for (int32_t x = cell.firstCol; x <= cell.lastCol; ++x)
      for (int32_t y = cell.firstRow; y <= cell.lastRow; ++y) {
        int32_t v = getPixelValues(state, ui, x, y, channel);
        if (v == pixelReadFailed) return false;
        buffer[n++] = v;
      }
    level = levelBySelection(buffer, k);
    return true;
  }
  // Count the values; fall back to a selection when one is too bright.
  if (scratch.bins.empty()) scratch.bins.assign(countingRange, 0);
  int32_t minValue = countingRange;
  int32_t maxValue = -1;
  bool counted = true;
  for (int64_t y = cell.firstRow; y <= cell.lastRow && counted; ++y) {
    const int32_t* row = block.pixels + y * block.width;
    for (int64_t x = cell.firstCol; x <= cell.lastCol; ++x) {
      int32_t v = row[x] < 0 ? 0 : row[x];
      if (v >= countingRange) {
        counted = false;
        break;
      }
      ++scratch.bins[v];
      minValue = std::min(minValue, v);
      maxValue = std::max(maxValue, v);
    }
  }
  if (counted) {
    level = levelByCounting(scratch.bins, minValue, maxValue, k);
    return true;
  }
  if (maxValue >= minValue)
    std::memset(&scratch.bins[minValue], 0, sizeof(uint32_t) * (size_t(maxValue) - minValue + 1));
  std::vector<int32_t>& buffer = workBuffer(scratch);
  int64_t n = 0;
  for (int64_t y = cell.firstRow; y <= cell.lastRow; ++y)
    for (int64_t x = cell.firstCol; x <= cell.lastCol; ++x) buffer[n++] = block.at(x, y);
  level = levelBySelection(buffer, k);
  return true;
}

// Range-checked element access for QuickSort.
int32_t& element(std::vector<int32_t>& values, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(values.size())) throw OperationError("Range check error");
  return values[static_cast<size_t>(index)];
}

void quickSortRange(std::vector<int32_t>& values, int64_t lo, int64_t hi) {
  while (true) {
    int64_t i = lo;
    int64_t j = hi;
    int32_t pivot = element(values, (lo + hi) / 2);
    do {
      while (element(values, i) < pivot) ++i;
      while (element(values, j) > pivot) --j;
      if (i <= j) {
        std::swap(element(values, i), element(values, j));
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurse into the smaller part and loop on the larger, so the depth
    // stays logarithmic; the parts are disjoint, so the order is free.
    bool left = lo < j;
    bool right = i < hi;
    if (left && right) {
      if (j - lo < hi - i) {
        quickSortRange(values, lo, j);
        lo = i;
      } else {
        quickSortRange(values, i, hi);
        hi = j;
      }
    } else if (left) {
      hi = j;
    } else if (right) {
      lo = i;
    } else {
      return;
    }
  }
}

}  // namespace

bool QuickSort(Ui& ui, std::vector<int32_t>& values, int32_t lo, int32_t hi) {
  try {
    quickSortRange(values, lo, hi);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "\nin procedure QuickSort.\nThe Dead Zone value may be too high.");
    return false;
  }
}

bool createGrids(CalibrationState& state, Ui& ui) {
  try {
    int32_t n = state.GridSize;
    state.bgGrid.clear();
    if (n < 1 || n > maxGridSize)
      throw OperationError("The background grid size " + std::to_string(n) + " is outside 1 to " +
                           std::to_string(maxGridSize) + ".");
    state.bgGrid.assign(n, std::vector<GridCell>(n));
    int64_t width = state.imageInfo[redIndex].naxis1;
    int64_t height = state.imageInfo[redIndex].naxis2;
    int64_t dz = state.deadZoneWidth;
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
        GridCell& cell = state.bgGrid[i][j];
        int64_t firstCol = i == 0 ? dz : int64_t(state.bgGrid[i - 1][j].lastCol) + 1;
        int64_t firstRow = j == 0 ? dz : int64_t(state.bgGrid[i][j - 1].lastRow) + 1;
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

bool getBackGroundLevel(CalibrationState& state, Ui& ui) {
  try {
    int32_t n = state.GridSize;
    state.bgLevels.clear();
    bool gridFits = n >= 1 && n <= maxGridSize && state.bgGrid.size() == size_t(n);
    for (const auto& column : state.bgGrid) gridFits = gridFits && column.size() == size_t(n);
    if (!gridFits)
      throw OperationError("The background grid has not been built for the grid size " +
                           std::to_string(n) + ".");
    state.bgLevels.assign(3, std::vector<std::vector<int32_t>>(n, std::vector<int32_t>(n, 0)));

    LevelScratch scratch;
    for (const auto& column : state.bgGrid)
      for (const GridCell& cell : column)
        scratch.bufferSize = std::max<size_t>(
            scratch.bufferSize, size_t(spanOf(cell.firstCol, cell.lastCol) * spanOf(cell.firstRow, cell.lastRow)));

    MessagePump pump(ui);
    for (int channel = redIndex; channel <= blueIndex; ++channel)
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
          const GridCell& cell = state.bgGrid[i][j];
          int32_t level = 0;
          if (!cellLevel(state, ui, channel, cell, scratch, level)) return false;
          state.bgLevels[channel - 1][i][j] = level;
          pump.tick(static_cast<uint32_t>(
              std::min<int64_t>(UINT32_MAX, spanOf(cell.firstCol, cell.lastCol) * spanOf(cell.firstRow, cell.lastRow))));
        }
    ui.processMessages();
    ui.processMessages();
    return true;
  } catch (const std::exception& e) {
    ui.setBusyCursor(false);
    reportError(ui, e, "... in function getBackGroundLevel");
    return false;
  }
}

void getBackGroundGrid(CalibrationState& state, Ui& ui, int32_t x, int32_t y, GridIndex& cell) {
  try {
    for (size_t i = 0; i < state.bgGrid.size(); ++i)
      for (size_t j = 0; j < state.bgGrid[i].size(); ++j) {
        const GridCell& c = state.bgGrid[i][j];
        if (c.firstCol <= x && x <= c.lastCol && c.firstRow <= y && y <= c.lastRow) {
          cell = {static_cast<int32_t>(i), static_cast<int32_t>(j)};
          return;
        }
      }
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getBackGroundGrid.");
  }
}

}  // namespace vellumar
