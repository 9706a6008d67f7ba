#include "photometry/sky_level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/median.h"
#include "core/parallel_work.h"

namespace vellumar {

namespace {

constexpr size_t maxSampled = size_t(1) << 22;
constexpr double madToSigma = 1.4826;
constexpr double clipSigmas = 3.0;
constexpr int maxClipPasses = 20;

}  // namespace

std::optional<float> gridSkyLevel(const FloatPlane& plane, const std::vector<std::vector<GridCell>>& grid) {
  std::vector<const GridCell*> cells;
  for (const auto& column : grid)
    for (const GridCell& cell : column) cells.push_back(&cell);
  // The cells' medians on every core, each worker with a buffer of its own.
  const unsigned cores = usableCores();
  std::vector<std::vector<float>> buffers(std::min<size_t>(cores, std::max<size_t>(cells.size(), 1)));
  std::vector<std::optional<float>> medians(cells.size());
  forEachInParallel(cells.size(), cores, [&](size_t k, unsigned worker) {
    const GridCell& cell = *cells[k];
    std::vector<float>& values = buffers[worker];
    int32_t x0 = std::max<int32_t>(cell.firstCol, 0), x1 = std::min(cell.lastCol, plane.width - 1);
    int32_t y0 = std::max<int32_t>(cell.firstRow, 0), y1 = std::min(cell.lastRow, plane.height - 1);
    values.clear();
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        float v = plane.at(x, y);
        if (std::isfinite(v)) values.push_back(v);
      }
    if (!values.empty()) medians[k] = medianOf(values);
  });
  std::vector<float> cellMedians;
  for (const std::optional<float>& median : medians)
    if (median) cellMedians.push_back(*median);
  return skyOfCellMedians(cellMedians);
}

std::optional<float> skyOfCellMedians(std::vector<float> cellMedians) {
  if (cellMedians.empty()) return std::nullopt;
  return medianOf(cellMedians);
}

std::optional<float> robustSkyLevel(const FloatPlane& plane, int border) {
  int64_t b = border;
  if (b < 0 || 2 * b >= plane.width || 2 * b >= plane.height) b = 0;
  int64_t x0 = b, x1 = plane.width - b, y0 = b, y1 = plane.height - b;
  uint64_t area = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
  // A step through the area's pixels in reading order that visits at most
  // maxSampled of them; an odd step, so columns are not skipped in stripes.
  uint64_t step = std::max<uint64_t>(1, area / maxSampled);
  if (step > 1 && step % 2 == 0) ++step;
  std::vector<float> sample;
  sample.reserve(static_cast<size_t>(std::min<uint64_t>(area / step + 1, maxSampled + 1)));
  uint64_t rowLength = static_cast<uint64_t>(x1 - x0);
  for (uint64_t i = 0; i < area; i += step) {
    float v = plane.at(static_cast<int32_t>(x0 + i % rowLength), static_cast<int32_t>(y0 + i / rowLength));
    if (std::isfinite(v)) sample.push_back(v);
  }
  if (sample.empty()) return std::nullopt;

  std::vector<float> work = sample;
  float median = medianOf(work);
  size_t kept = sample.size();
  for (int pass = 0; pass < maxClipPasses; ++pass) {
    work.clear();
    for (float v : sample) work.push_back(std::fabs(v - median));
    double sigma = madToSigma * medianOf(work);
    if (!(sigma > 0)) break;
    double limit = clipSigmas * sigma;
    work.clear();
    for (float v : sample)
      if (std::fabs(static_cast<double>(v) - median) <= limit) work.push_back(v);
    if (work.empty() || work.size() == kept) break;
    kept = work.size();
    median = medianOf(work);
    // The next pass clips the kept values only.
    sample.assign(work.begin(), work.end());
  }
  return median;
}

}  // namespace vellumar
