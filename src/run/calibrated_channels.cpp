#include "run/calibrated_channels.h"

#include <cmath>

#include "core/errors.h"
#include "core/number_text.h"
#include "fits/fits_header.h"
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

}  // namespace

std::optional<std::array<float, 4>> shownFactors(const Ui& ui) {
  std::array<float, 4> factors{};
  const Control labels[] = {Control::rFact, Control::gFact, Control::bFact};
  for (int c = redIndex; c <= blueIndex; ++c) {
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
  for (int c = redIndex; c <= blueIndex; ++c) {
    // The plane the slot takes (of a colour image, an extension, a
    // compressed image) as the layout read at the choice says; an image
    // whose layout is not known is the primary array's first plane.
    const ImageLayout& layout = images.imageLayouts[c];
    const std::string& file = images.imageInfo[c].fileName;
    bool known = layout.known && layout.hdu > 0 && layout.width > 0 && layout.height > 0 && layout.plane > 0;
    FileIdentity opened;
    out.planes[c] = known ? readFloatPlane(file, layout, &opened) : readFloatPlane(file, 1, &opened);
    // The file read must be the one chosen (and calibrated): one saved again
    // since is refused as the run refuses it.
    const TimageData& image = images.imageInfo[c];
    if (image.identity && image.identityOf == file && !(opened == *image.identity))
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
  for (int c = redIndex; c <= blueIndex; ++c) {
    std::optional<float> level = grid ? gridSkyLevel(out.planes[c], measurements.bgGrid)
                                      : robustSkyLevel(out.planes[c], plate.deadZoneWidth);
    if (!level)
      throw OperationError("The " + std::string(channelName(c)) + " image has no pixel with a value.");
    out.sky[c] = *level;
  }
  out.commonLevel = out.sky[redIndex];
  return out;
}

void calibratePlane(CalibratedChannels& channels, int channel) {
  const float sky = channels.sky[channel];
  const float factor = channels.factor[channel];
  const float common = channels.commonLevel;
  for (float& v : channels.planes[channel].values) v = (v - sky) * factor + common;
}

}  // namespace vellumar
