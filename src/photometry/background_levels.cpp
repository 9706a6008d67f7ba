#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/message_pump.h"
#include "core/parallel_work.h"
#include "photometry/background.h"
#include "photometry/cell_level.h"
#include "photometry/pixel_access.h"

namespace vellumar {

namespace {

// The pixels of a cell that holds pixels and lies inside the channel's
// loaded pixels; otherwise a block that is not inside.
PixelBlock insideBlock(const ChosenImages& images, const LoadedPixels& pixels, int channel,
                       const GridCell& cell) {
  if (spanOf(cell.firstCol, cell.lastCol) * spanOf(cell.firstRow, cell.lastRow) == 0) return {};
  return checkPixelBlock(images, pixels, channel, cell.firstCol, cell.firstRow, cell.lastCol, cell.lastRow);
}

// The level of a cell that is empty or reaches outside a channel, read
// through the guarded access so that it reports as the plain loop would.
// False when a pixel read failed (the error has been reported) or the cell
// is empty (QuickSort has reported it).
bool reportingCellLevel(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                        int channel, const GridCell& cell, LevelScratch& scratch, int32_t& level) {
  int64_t k = spanOf(cell.firstCol, cell.lastCol) * spanOf(cell.firstRow, cell.lastRow);
  if (k == 0) {
    // Sorting the empty range steps outside the buffer and reports it.
    QuickSort(ui, workBuffer(scratch), 0, -1);
    return false;
  }
  // Read in the plain order so that the first bad read is the one reported.
  // The buffer grows with the values read, never to the size the header
  // claims: a header may claim billions of pixels the file does not hold.
  std::vector<int32_t>& buffer = scratch.buffer;
  buffer.clear();
  for (int32_t x = cell.firstCol; x <= cell.lastCol; ++x)
    for (int32_t y = cell.firstRow; y <= cell.lastRow; ++y) {
      int32_t v = getPixelValues(run, images, pixels, ui, x, y, channel);
      if (v == pixelReadFailed) return false;
      buffer.push_back(v);
    }
  level = levelBySelection(buffer, k);
  return true;
}

// A cell measured on the workers and where its level goes.
struct CellTask {
  const GridCell* cell;
  PixelBlock block;
  bool blanks;  // the channel holds blank pixels
  int channel;
  int32_t i, j;
  int32_t level;
  std::optional<int32_t> median;
};

// Whether a channel's loaded values are its file's own as the calibrated
// images read them (16- or 32-bit integers stored unscaled, loaded at their
// own scale, no blank pixels), so that the cells' medians of the one are
// those of the other: the file's values are whole numbers and the float a
// whole number reads as keeps their order, so the median of the floats is
// the float of the median. Raised to 0, the median is the file's only when
// it lies above 0.
bool loadsFileValues(const ImageLayout& layout, const ChannelRange& range) {
  bool plane = layout.known && layout.hdu > 0 && layout.width > 0 && layout.height > 0 && layout.plane > 0;
  bool unscaled = layout.bscale == 1.0 && ((layout.bitpix == 16 && std::abs(layout.bzero) <= 65536.0 &&
                                            std::trunc(layout.bzero) == layout.bzero) ||
                                           (layout.bitpix == 32 && layout.bzero == 0.0));
  return plane && unscaled && range.loadedPerPhysical == 1.0 && range.blankPixels == 0;
}

// The medians of a channel's cells kept for the calibrated images, when
// every cell has one above 0 and the loaded values are the file's.
CellMedians keptMedians(const ChosenImages& images, const LoadedPixels& pixels,
                        const Measurements& measurements, int channel,
                        const std::vector<std::vector<std::optional<int32_t>>>& medians) {
  const TimageData& image = images.imageInfo[channel];
  if (!image.identity || image.identityOf != image.fileName ||
      !loadsFileValues(images.imageLayouts[channel], pixels.channelRanges[channel]))
    return {};
  CellMedians kept{image.fileName, *image.identity, images.imageLayouts[channel], measurements.bgGrid, {}};
  for (const auto& column : medians) {
    kept.values.emplace_back();
    for (const std::optional<int32_t>& median : column) {
      if (!median || *median <= 0) return {};
      kept.values.back().push_back(*median);
    }
  }
  return kept;
}

}  // namespace

// The level of a cell of k values (negatives read as 0): with h = k - 1,
// lo = h * 0.01 and m = h * 0.15, each product kept as a 32-bit float and
// rounded half to even, the level is the 32-bit float sum of the sorted
// values lo .. lo + m, added in ascending order, divided by m + 1, kept as a
// 32-bit float and truncated toward zero. The values are counted (or, in a
// small cell, selected) rather than sorted, with the same result.
bool getBackGroundLevel(RunFlags& run, Measurements& measurements, const MenuSettings& settings,
                        const ChosenImages& images, const LoadedPixels& pixels, Ui& ui) {
  try {
    int32_t n = settings.GridSize;
    measurements.bgLevels.clear();
    measurements.bgMedians = {};
    bool gridFits = n >= 1 && n <= maxGridSize && measurements.bgGrid.size() == size_t(n);
    for (const auto& column : measurements.bgGrid) gridFits = gridFits && column.size() == size_t(n);
    if (!gridFits)
      throw OperationError("The background grid has not been built for the grid size " + std::to_string(n) +
                           ".");
    measurements.bgLevels.assign(3, std::vector<std::vector<int32_t>>(n, std::vector<int32_t>(n, 0)));
    std::vector<std::vector<std::vector<std::optional<int32_t>>>> medians(
        4, std::vector<std::vector<std::optional<int32_t>>>(n, std::vector<std::optional<int32_t>>(n)));

    const unsigned cores = usableCores();
    std::vector<LevelScratch> scratch(cores);
    std::vector<CellTask> batch;
    MessagePump pump(ui);
    auto tick = [&pump](const GridCell& cell) {
      pump.tick(static_cast<uint32_t>(std::min<int64_t>(
          UINT32_MAX, spanOf(cell.firstCol, cell.lastCol) * spanOf(cell.firstRow, cell.lastRow))));
    };
    // The cells that lie inside the loaded pixels are measured together on
    // the workers; they read the pixels and nothing else. A cell that would
    // report (empty, or reaching outside a channel) is measured here, in its
    // place in the order, once every cell before it has its level.
    auto measureBatch = [&] {
      forEachInParallel(
          batch.size(), cores,
          [&](size_t k, unsigned worker) {
            CellTask& t = batch[k];
            t.level = levelOfInsideCell(t.block, *t.cell, t.blanks, scratch[worker], &t.median);
          },
          [&](size_t k) { tick(*batch[k].cell); });
      for (const CellTask& t : batch) {
        measurements.bgLevels[t.channel - 1][t.i][t.j] = t.level;
        medians[t.channel][t.i][t.j] = t.median;
      }
      batch.clear();
    };
    for (int channel = redIndex; channel <= blueIndex; ++channel) {
      const bool blanks = holdsBlankPixels(pixels, channel);
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
          const GridCell& cell = measurements.bgGrid[i][j];
          PixelBlock block = insideBlock(images, pixels, channel, cell);
          if (block.inside()) {
            batch.push_back({&cell, block, blanks, channel, i, j, 0, std::nullopt});
            continue;
          }
          measureBatch();
          int32_t level = 0;
          if (!reportingCellLevel(run, images, pixels, ui, channel, cell, scratch[0], level)) return false;
          measurements.bgLevels[channel - 1][i][j] = level;
          tick(cell);
        }
    }
    measureBatch();
    for (int channel = redIndex; channel <= blueIndex; ++channel)
      measurements.bgMedians[channel] = keptMedians(images, pixels, measurements, channel, medians[channel]);
    ui.processMessages();
    ui.processMessages();
    return true;
  } catch (const std::exception& e) {
    ui.setBusyCursor(false);
    reportError(ui, e, "... in function getBackGroundLevel");
    return false;
  }
}

}  // namespace vellumar
