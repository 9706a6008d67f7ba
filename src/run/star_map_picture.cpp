#include "run/star_map_picture.h"

#include <algorithm>
#include <cmath>

#include "run/calibrated_channels.h"

namespace vellumar {

namespace {

// The value at the given fraction (0..1) of the sorted finite values;
// reorders them. NaN when there is none.
double quantile(std::vector<float>& values, double fraction) {
  if (values.empty()) return std::nan("");
  size_t k = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// The asinh stretch's strength: how much the faint end is lifted.
constexpr double stretchStrength = 30.0;

}  // namespace

MapPicture starMapPicture(const ChosenImages& images, const PlateModel& plate,
                          const Measurements& measurements, const Ui& ui, int maxWidth, int maxHeight) {
  std::array<float, 4> factors = shownFactors(ui).value_or(std::array<float, 4>{1, 1, 1, 1});
  CalibratedChannels channels = readCalibratedChannels(images, plate, measurements, ui, factors);
  for (int c = redIndex; c <= blueIndex; ++c) calibratePlane(channels, c);

  MapPicture picture;
  const FloatPlane& red = channels.planes[redIndex];
  picture.imageWidth = red.width;
  picture.imageHeight = red.height;
  maxWidth = std::max(maxWidth, 1);
  maxHeight = std::max(maxHeight, 1);
  int32_t step = std::max((red.width + maxWidth - 1) / maxWidth, (red.height + maxHeight - 1) / maxHeight);
  picture.step = std::max(step, 1);
  picture.width = (red.width + picture.step - 1) / picture.step;
  picture.height = (red.height + picture.step - 1) / picture.step;

  // Block means of each channel, picture rows from the top.
  const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  std::array<std::vector<float>, 4> small;
  for (int c = redIndex; c <= blueIndex; ++c) {
    std::vector<double> sum(pixels, 0.0);
    std::vector<int32_t> count(pixels, 0);
    const FloatPlane& plane = channels.planes[c];
    for (int32_t y = 0; y < plane.height; ++y) {
      size_t row = static_cast<size_t>(picture.height - 1 - y / picture.step) * static_cast<size_t>(picture.width);
      for (int32_t x = 0; x < plane.width; ++x) {
        float v = plane.at(x, y);
        if (!std::isfinite(v)) continue;
        size_t i = row + static_cast<size_t>(x / picture.step);
        sum[i] += v;
        ++count[i];
      }
    }
    small[c].resize(pixels);
    for (size_t i = 0; i < pixels; ++i)
      small[c][i] = count[i] ? static_cast<float>(sum[i] / count[i]) : channels.commonLevel;
  }

  // One stretch for all three: black at the sky less its spread, white at
  // the brightest two in a thousand pixels, where the stars are.
  std::vector<float> all;
  all.reserve(3 * pixels);
  for (int c = redIndex; c <= blueIndex; ++c) all.insert(all.end(), small[c].begin(), small[c].end());
  const double sky = channels.commonLevel;
  std::vector<float> deviations;
  deviations.reserve(all.size());
  for (float v : all) deviations.push_back(std::fabs(v - static_cast<float>(sky)));
  double sigma = 1.4826 * quantile(deviations, 0.5);
  double black = sky - 1.5 * sigma;
  double white = std::max(quantile(all, 0.998), sky + 20 * sigma);
  if (!(white > black)) white = black + 1;
  const double norm = std::asinh(stretchStrength);

  picture.rgb.resize(3 * pixels);
  for (size_t i = 0; i < pixels; ++i)
    for (int c = redIndex; c <= blueIndex; ++c) {
      double x = (small[c][i] - black) / (white - black);
      double y = x <= 0 ? 0.0 : std::min(1.0, std::asinh(stretchStrength * x) / norm);
      picture.rgb[3 * i + static_cast<size_t>(c - redIndex)] = static_cast<uint8_t>(std::lround(255 * y));
    }
  return picture;
}

}  // namespace vellumar
