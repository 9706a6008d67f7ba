#include "photometry/cell_level.h"

#include <cmath>
#include <type_traits>

#include "core/widest_vectors.h"

namespace vellumar {

namespace {

// Cells are ranked by counting into at most this many bins.
constexpr int64_t countingBins = 65536;

// Below this many values a cell is ranked by selection: counting costs a
// pass over the bins the values span, which for a small cell of spread
// values (a fine grid on a small image) is far more than the cell itself.
constexpr int64_t selectionBelow = 2048;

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

// One step of the 32-bit float accumulator: the exact sum rounded once. A
// value below 2^24 is a float itself, and a float addition rounds the exact
// sum once. Otherwise: the accumulator only ever holds whole numbers, so
// below 2^53 the sum is exact in a double; beyond, the wider type keeps it
// exact.
float accumulate(float sum, int32_t value) {
  if (value < 16777216 && value > -16777216) return sum + static_cast<float>(value);
  double exact = static_cast<double>(sum) + value;
  if (std::fabs(exact) < 9007199254740992.0) return static_cast<float>(exact);
  return static_cast<float>(static_cast<long double>(sum) + value);
}

int32_t levelFromSum(float sum, int64_t m) {
  float mean = static_cast<float>(static_cast<long double>(sum) / static_cast<long double>(m + 1));
  // The values are raised to 0 first. Those near the top of the 32-bit
  // range round to a float mean of 2^31, one past the largest value they
  // can have: the level is that value.
  const float truncated = std::trunc(mean);
  return truncated >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(truncated);
}

}  // namespace

// The level of values[0 .. k - 1] (already raised to 0) by a selection of
// the range and a sort of it alone; the buffer is reordered.
int32_t levelBySelection(std::vector<int32_t>& values, int64_t k, std::optional<int32_t>* median) {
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
  // The values after the range are not below it: the median is among them
  // (or is its last one).
  if (median) {
    auto middle = begin + k / 2;
    if (middle > last) std::nth_element(last + 1, middle, end);
    *median = *middle;
  }
  float sum = 0;
  for (auto it = first; it <= last; ++it) sum = accumulate(sum, *it);
  return levelFromSum(sum, r.m);
}

std::vector<int32_t>& workBuffer(LevelScratch& scratch) {
  if (scratch.buffer.size() < scratch.bufferSize) scratch.buffer.resize(scratch.bufferSize);
  return scratch.buffer;
}

namespace {

// Adds the values lo .. lo + m (sorted positions) of counted bins in
// ascending order; bin b holds the values base + b (one value per bin).
// With `median`, the walk goes on to the sorted position medianAt and
// gives its value there.
float sumOfCountedRange(const uint32_t* const lanes[], int laneCount, size_t firstBin, size_t lastBin,
                        int32_t base, int64_t wantFirst, int64_t wantLast,
                        std::optional<int32_t>* median = nullptr, int64_t medianAt = 0) {
  float sum = 0;
  int64_t position = 0;  // sorted index of the first value of the bin
  const int64_t walkTo = median ? std::max(wantLast, medianAt) : wantLast;
  for (size_t b = firstBin; b <= lastBin && position <= walkTo; ++b) {
    int64_t count = 0;
    for (int lane = 0; lane < laneCount; ++lane) count += lanes[lane][b];
    if (count == 0) continue;
    int64_t from = std::max(position, wantFirst);
    int64_t to = std::min(position + count - 1, wantLast);
    int32_t value = base + static_cast<int32_t>(b);
    for (int64_t p = from; p <= to; ++p) sum = accumulate(sum, value);
    if (median && medianAt >= position && medianAt < position + count) *median = value;
    position += count;
  }
  return sum;
}

// The bins that hold the sorted positions wantFirst and wantLast, and how
// many values lie in the bins below the first.
struct BinWindow {
  size_t first = 0;
  size_t last = 0;
  int64_t before = 0;
};

BinWindow wantedBins(const uint32_t* bin, size_t binCount, int64_t wantFirst, int64_t wantLast) {
  BinWindow window;
  window.last = binCount - 1;
  int64_t position = 0;
  bool firstFound = false;
  for (size_t b = 0; b < binCount; ++b) {
    int64_t next = position + bin[b];
    if (!firstFound && next > wantFirst) {
      window.first = b;
      window.before = position;
      firstFound = true;
    }
    if (next > wantLast) {
      window.last = b;
      break;
    }
    position = next;
  }
  return window;
}

// The ascending sum of the sorted positions wantFirst .. wantLast of
// values[0 .. n - 1], all at or above base: counted into bins (all zero on
// entry and on return) of 2^shift values, the values outside the bins of the
// wanted positions dropped, until one value per bin remains. Values that
// a few rounds cannot tell apart are sorted.
float sumOfGatheredRange(int32_t* values, size_t n, int32_t base, int64_t wantFirst, int64_t wantLast,
                         uint32_t* bin) {
  for (int round = 0;; ++round) {
    uint32_t span = 0;
    for (size_t k = 0; k < n; ++k) span = std::max(span, uint32_t(values[k]) - uint32_t(base));
    int shift = 0;
    while ((int64_t(span) >> shift) >= countingBins) ++shift;
    size_t binCount = (size_t(span) >> shift) + 1;
    for (size_t k = 0; k < n; ++k) ++bin[(uint32_t(values[k]) - uint32_t(base)) >> shift];
    if (shift == 0) {
      const uint32_t* lanes[] = {bin};
      float sum = sumOfCountedRange(lanes, 1, 0, binCount - 1, base, wantFirst, wantLast);
      std::fill(bin, bin + binCount, 0u);
      return sum;
    }
    BinWindow window = wantedBins(bin, binCount, wantFirst, wantLast);
    std::fill(bin, bin + binCount, 0u);
    if ((window.first == 0 && window.last == binCount - 1) || round == 8) {
      std::sort(values, values + n);
      float sum = 0;
      for (int64_t p = wantFirst; p <= wantLast; ++p) sum = accumulate(sum, values[p]);
      return sum;
    }
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
      size_t b = (uint32_t(values[k]) - uint32_t(base)) >> shift;
      if (b >= window.first && b <= window.last) values[kept++] = values[k];
    }
    n = kept;
    base += static_cast<int32_t>(window.first << shift);
    wantFirst -= window.before;
    wantLast -= window.before;
  }
}

// Widens lowest .. highest to the smallest and largest of row[0 .. n - 1]:
// the range of unsigned 16-bit values, apart from their counting, in whole
// vectors.
VELLUMAR_WIDEST_VECTORS void widenToRow(const uint16_t* row, size_t n, uint32_t& lowest, uint32_t& highest) {
  uint16_t low = UINT16_MAX, high = 0;
  for (size_t x = 0; x < n; ++x) {
    low = std::min(low, row[x]);
    high = std::max(high, row[x]);
  }
  lowest = std::min<uint32_t>(lowest, low);
  highest = std::max<uint32_t>(highest, high);
}

// The level of a cell that lies inside the channel, without sorting it. The
// values (raised to 0) are counted; the counts give the sorted order, so the
// values lo .. lo + m are summed in ascending order exactly as after a full
// sort.
// - 16-bit data (every value below countingBins): one pass into four lanes
//   of bins taken in turn, so that neighbouring equal values do not wait on
//   each other's count; unsigned 16-bit values, never negative nor beyond
//   the bins, have each row's range found first, in whole vectors, and are
//   then only counted.
// - Wider data: counted again into bins of 2^shift values from the cell's
//   smallest; only the values of the bins from lo's to (lo + m)'s are
//   gathered and sorted.
// `pixels` are the channel's elements in its own storage (T), `width` the
// image's width.
// With `median`, the cell's median is given where the counts hold it (every
// value in bins of one value); it is left unknown otherwise.
template <class T>
int32_t levelOfBlock(const T* pixels, int64_t width, const GridCell& cell, int64_t k, LevelScratch& scratch,
                     std::optional<int32_t>* median) {
  LevelRange r = levelRange(k);
  const int64_t wantFirst = r.lo;
  const int64_t wantLast = r.lo + r.m;
  const int64_t firstRow = cell.firstRow, lastRow = cell.lastRow;
  const int64_t columns = int64_t(cell.lastCol) - cell.firstCol + 1;
  auto rowStart = [&](int64_t y) { return pixels + y * width + cell.firstCol; };
  auto raised = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v); };

  constexpr int laneCount = 4;
  constexpr uint32_t mask = countingBins - 1;
  std::vector<uint32_t>& bins = scratch.bins;
  if (bins.size() < size_t(laneCount * countingBins)) bins.assign(laneCount * countingBins, 0);
  uint32_t* lane[laneCount];
  for (int l = 0; l < laneCount; ++l) lane[l] = bins.data() + l * countingBins;

  auto clearLanes = [&](size_t from, size_t to) {
    for (int l = 0; l < laneCount; ++l) std::fill(lane[l] + from, lane[l] + to + 1, 0u);
  };
  // f(row) for each of the cell's rows. The rows lie a whole image row
  // apart: the one after next is fetched while this one is read.
  auto eachRow = [&](auto&& f) {
    for (int64_t y = firstRow; y <= lastRow; ++y) {
      const T* row = rowStart(y);
      if (y + 2 <= lastRow)
        for (int64_t x = 0; x < columns; x += 16) __builtin_prefetch(row + 2 * width + x);
      f(row);
    }
  };
  // The level from the lanes counted over lowest .. highest, left clear.
  auto countedLevel = [&](uint32_t lowest, uint32_t highest) {
    float sum = sumOfCountedRange(lane, laneCount, lowest, highest, 0, wantFirst, wantLast, median, k / 2);
    clearLanes(lowest, highest);
    return levelFromSum(sum, r.m);
  };
  if constexpr (std::is_same_v<T, uint16_t>) {
    uint32_t lowest = mask;
    uint32_t highest = 0;
    eachRow([&](const T* row) {
      widenToRow(row, static_cast<size_t>(columns), lowest, highest);
      int64_t x = 0;
      for (; x + laneCount <= columns; x += laneCount) {
        ++lane[0][row[x]];
        ++lane[1][row[x + 1]];
        ++lane[2][row[x + 2]];
        ++lane[3][row[x + 3]];
      }
      for (; x < columns; ++x) ++lane[0][row[x]];
    });
    return countedLevel(lowest, highest);
  }
  if (!scratch.lastCellWide) {
    uint32_t seen = 0;
    uint32_t lowest = mask;
    uint32_t highest = 0;
    eachRow([&](const T* row) {
      int64_t x = 0;
      for (; x + laneCount <= columns; x += laneCount) {
        uint32_t v0 = raised(row[x]), v1 = raised(row[x + 1]), v2 = raised(row[x + 2]),
                 v3 = raised(row[x + 3]);
        seen |= v0 | v1 | v2 | v3;
        v0 &= mask, v1 &= mask, v2 &= mask, v3 &= mask;
        lowest = std::min({lowest, v0, v1, v2, v3});
        highest = std::max({highest, v0, v1, v2, v3});
        ++lane[0][v0];
        ++lane[1][v1];
        ++lane[2][v2];
        ++lane[3][v3];
      }
      for (; x < columns; ++x) {
        uint32_t v = raised(row[x]);
        seen |= v;
        v &= mask;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        ++lane[0][v];
      }
    });
    if (seen < uint32_t(countingBins)) return countedLevel(lowest, highest);
    clearLanes(lowest, highest);
  }

  // Wider data.
  int32_t minValue = INT32_MAX;
  int32_t maxValue = 0;
  eachRow([&](const T* row) {
    for (int64_t x = 0; x < columns; ++x) {
      int32_t v = static_cast<int32_t>(raised(row[x]));
      minValue = std::min(minValue, v);
      maxValue = std::max(maxValue, v);
    }
  });
  scratch.lastCellWide = maxValue >= countingBins;
  uint32_t span = static_cast<uint32_t>(maxValue - minValue);
  int shift = 0;
  while ((int64_t(span) >> shift) >= countingBins) ++shift;
  size_t binCount = (size_t(span) >> shift) + 1;
  uint32_t* bin = lane[0];
  for (int64_t y = firstRow; y <= lastRow; ++y) {
    const T* row = rowStart(y);
    for (int64_t x = 0; x < columns; ++x) ++bin[(raised(row[x]) - uint32_t(minValue)) >> shift];
  }
  if (shift == 0) {
    float sum = sumOfCountedRange(lane, 1, 0, binCount - 1, minValue, wantFirst, wantLast, median, k / 2);
    std::fill(bin, bin + binCount, 0u);
    return levelFromSum(sum, r.m);
  }
  // Gather the values of the bins that hold the wanted positions, then
  // narrow them down the same way until one value per bin remains.
  BinWindow window = wantedBins(bin, binCount, wantFirst, wantLast);
  std::fill(bin, bin + binCount, 0u);
  std::vector<int32_t>& buffer = workBuffer(scratch);
  int32_t* gather = buffer.data();
  size_t gathered = 0;
  for (int64_t y = firstRow; y <= lastRow; ++y) {
    const T* row = rowStart(y);
    for (int64_t x = 0; x < columns; ++x) {
      uint32_t v = raised(row[x]);
      size_t b = (v - uint32_t(minValue)) >> shift;
      if (b >= window.first && b <= window.last) gather[gathered++] = static_cast<int32_t>(v);
    }
  }
  float sum = sumOfGatheredRange(gather, gathered, minValue + static_cast<int32_t>(window.first << shift),
                                 wantFirst - window.before, wantLast - window.before, bin);
  return levelFromSum(sum, r.m);
}

// The level of a cell of a channel that holds blank pixels: its other
// values alone, by selection; 0 for a cell of blanks only (a star there
// reads a blank and is not measured).
int32_t levelWithoutBlanks(const PixelBlock& block, const GridCell& cell, LevelScratch& scratch) {
  std::vector<int32_t>& buffer = scratch.buffer;
  buffer.clear();
  block.visit([&](const auto* pixels) {
    for (int64_t y = cell.firstRow; y <= cell.lastRow; ++y) {
      const auto* row = pixels + y * block.width;
      for (int64_t x = cell.firstCol; x <= cell.lastCol; ++x)
        if (row[x] != blankPixel) buffer.push_back(row[x] < 0 ? 0 : row[x]);
    }
  });
  if (buffer.empty()) return 0;
  return levelBySelection(buffer, static_cast<int64_t>(buffer.size()));
}

}  // namespace

// The level of a cell inside the loaded pixels (insideBlock), blank pixels
// passed over where the channel holds any. Reads the pixels and the scratch
// only, so cells may be measured on several threads, each with scratch of
// its own.
int32_t levelOfInsideCell(const PixelBlock& block, const GridCell& cell, bool blanks, LevelScratch& scratch,
                          std::optional<int32_t>* median) {
  if (median) median->reset();
  // The cell lies inside the loaded pixels, so its values fit in memory.
  int64_t k = spanOf(cell.firstCol, cell.lastCol) * spanOf(cell.firstRow, cell.lastRow);
  scratch.bufferSize = std::max(scratch.bufferSize, size_t(k));
  if (blanks) return levelWithoutBlanks(block, cell, scratch);
  if (k >= selectionBelow)
    return block.visit(
        [&](const auto* pixels) { return levelOfBlock(pixels, block.width, cell, k, scratch, median); });
  std::vector<int32_t>& buffer = scratch.buffer;
  buffer.clear();
  for (int32_t y = cell.firstRow; y <= cell.lastRow; ++y)
    for (int32_t x = cell.firstCol; x <= cell.lastCol; ++x) buffer.push_back(block.at(x, y));
  return levelBySelection(buffer, k, median);
}

}  // namespace vellumar
