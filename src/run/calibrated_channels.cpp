#include "run/calibrated_channels.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/number_text.h"
#include "core/parallel_work.h"
#include "fits/fits_header.h"
#include "fits/planes_at_once.h"
#include "photometry/sky_level.h"

namespace vellumar {

namespace {

const char* channelName(int channel) {
  switch (channel) {
    case redIndex: return "red";
    case greenIndex: return "green";
    default: return "blue";
  }
}

// Whether the run's cell medians are those of the plane just read: of this
// file as it was read now, of its plane, over the grid in force.
bool measuredFor(const CellMedians& measured, const ChosenImages& images, const Measurements& measurements,
                 int channel, const FileIdentity& opened) {
  const ImageLayout& now = images.imageLayouts[channel];
  return !measured.file.empty() && measured.file == images.imageInfo[channel].fileName &&
         measured.identity == opened && measured.layout.hdu == now.hdu &&
         measured.layout.plane == now.plane && measured.layout.width == now.width &&
         measured.layout.height == now.height && measured.grid == measurements.bgGrid;
}

// The grid's sky level from the run's cell medians: each the float its
// whole number reads as, then their median as gridSkyLevel takes it.
std::optional<float> skyOfMeasuredMedians(const CellMedians& measured) {
  std::vector<float> medians;
  for (const auto& column : measured.values)
    for (int32_t median : column) medians.push_back(static_cast<float>(median));
  return skyOfCellMedians(std::move(medians));
}

}  // namespace

std::optional<std::array<float, 4>> shownFactors(const Ui& ui) {
  std::array<float, 4> factors{};
  const Control labels[] = {Control::rFact, Control::gFact, Control::bFact};
  for (int c = redIndex; c <= blueIndex; ++c) {
    // One label that is not a finite number voids the whole set, so a caller never gets factors
    // for only some channels.
    std::optional<double> value = parseDecimal(ui.text(labels[c - redIndex]));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    factors[c] = static_cast<float>(*value);
  }
  return factors;
}

CalibratedChannels readCalibratedChannels(const ChosenImages& images, const PlateModel& plate,
                                          const Measurements& measurements, const Ui& ui,
                                          const std::array<float, 4>& factors) {
  CalibratedChannels out;
  out.factor = factors;
  // The plane each slot takes (of a colour image, an extension, a
  // compressed image) as the layout read at the choice says; an image whose
  // layout is not known is the primary array's first plane. The three are
  // read at once; what went wrong is told channel by channel, as reading
  // them one after the other would have found it.
  std::vector<PlaneRequest> requests;
  for (int c = redIndex; c <= blueIndex; ++c) {
    const ImageLayout& layout = images.imageLayouts[c];
    bool known = layout.known && layout.hdu > 0 && layout.width > 0 && layout.height > 0 && layout.plane > 0;
    requests.push_back(
        {images.imageInfo[c].fileName, known ? std::optional<ImageLayout>(layout) : std::nullopt});
  }
  std::vector<PlaneRead> reads = readFloatPlanesAtOnce(requests);
  std::array<FileIdentity, 4> opened;
  for (int c = redIndex; c <= blueIndex; ++c) {
    PlaneRead& read = reads[static_cast<size_t>(c - redIndex)];
    if (read.failure) std::rethrow_exception(read.failure);
    out.planes[c] = std::move(read.plane);
    opened[c] = read.opened;
    const std::string& file = images.imageInfo[c].fileName;
    // The file read must be the one chosen (and calibrated): one saved again
    // since is refused as the run refuses it.
    const TimageData& image = images.imageInfo[c];
    if (image.identity && image.identityOf == file && !(opened[c] == *image.identity))
      throw OperationError(changedFileText(slotImageName(c), file));
    const FloatPlane& red = out.planes[redIndex];
    const FloatPlane& plane = out.planes[c];
    if (plane.width != red.width || plane.height != red.height)
      throw OperationError("The " + std::string(channelName(c)) + " image is " + std::to_string(plane.width) +
                           " x " + std::to_string(plane.height) + " pixels, the red one " +
                           std::to_string(red.width) + " x " + std::to_string(red.height) + ".");
  }

  bool grid = ui.text(Control::Label33) == "Vellumar Classic" && !measurements.bgGrid.empty();
  out.skyMethod = grid ? "the median of the background grid cells' medians"
                       : "a clipped median of the image inside the dead-zone border";
  // The grid's cells are measured on every core, channel after channel; the
  // clipped medians of the three channels are taken at once.
  std::array<std::optional<float>, 4> levels;
  auto level = [&](int c) {
    if (grid) {
      const CellMedians& measured = measurements.bgMedians[c];
      levels[c] = measuredFor(measured, images, measurements, c, opened[c])
                      ? skyOfMeasuredMedians(measured)
                      : gridSkyLevel(out.planes[c], measurements.bgGrid);
    } else {
      levels[c] = robustSkyLevel(out.planes[c], plate.deadZoneWidth);
    }
  };
  if (grid)
    for (int c = redIndex; c <= blueIndex; ++c) level(c);
  else
    forEachInParallel(3, 3, [&](size_t k, unsigned) { level(redIndex + static_cast<int>(k)); });
  for (int c = redIndex; c <= blueIndex; ++c) {
    if (!levels[c])
      throw OperationError("The " + std::string(channelName(c)) + " image has no pixel with a value.");
    out.sky[c] = *levels[c];
  }
  out.commonLevel = out.sky[redIndex];
  return out;
}

void calibratePlane(CalibratedChannels& channels, int channel) {
  const float sky = channels.sky[channel];
  const float factor = channels.factor[channel];
  const float common = channels.commonLevel;
  // With sky 1200, factor 1.5 and common level 1000, a pixel of 1400 becomes 1300 and a sky pixel
  // of 1200 becomes 1000. Run it once per channel: a second pass would subtract the sky from
  // values already moved.
  for (float& v : channels.planes[channel].values) v = (v - sky) * factor + common;
}

void calibrateForFile(CalibratedChannels& channels) {
  // Pieces of about a million values, on every core.
  constexpr size_t piece = size_t(1) << 20;
  const size_t count = channels.planes[redIndex].values.size();
  const size_t perPlane = (count + piece - 1) / piece;
  forEachInParallel(3 * perPlane, usableCores(), [&](size_t k, unsigned) {
    const int c = redIndex + static_cast<int>(k / perPlane);
    std::vector<float>& values = channels.planes[c].values;
    const size_t first = (k % perPlane) * piece;
    const size_t last = std::min(values.size(), first + piece);
    const float sky = channels.sky[c];
    const float factor = channels.factor[c];
    const float common = channels.commonLevel;
    for (size_t i = first; i < last; ++i) values[i] = (values[i] - sky) * factor + common;
    toFileOrder(values.data() + first, last - first);
  });
}

}  // namespace vellumar
