#include "fits/saturation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

#include "core/parallel_work.h"

namespace vellumar {

namespace {

// PixInsight data hold 0.0 .. 1.0 and are loaded scaled by this.
constexpr double pixInsightScale = 65000.0;
// A plateau is the top of clipped stars: a few pixels at least, never a
// large part of the image (a sky that rounds to the maximum is no plateau).
constexpr size_t fewestPlateauPixels = 4;
constexpr size_t plateauShareDivisor = 100;

}  // namespace

int64_t formatSaturationLevel(int32_t fileType, int32_t bzero, bool pixInsight) {
  switch (fileType) {
    case formatUnsigned16:
      return int64_t{bzero} + 32767;
    case formatSigned16:
      return 32767;
    case formatInteger32:
      return 2147483647;
    case formatFloat32:
      return pixInsight ? static_cast<int64_t>(pixInsightScale) : noSaturationLevel;
    default:
      return noSaturationLevel;
  }
}

double fileSaturationLevel(int32_t fileType, int32_t bzero, bool pixInsight) {
  if (fileType == formatFloat32) return pixInsight ? 1.0 : 1e20;
  int64_t level = formatSaturationLevel(fileType, bzero, false);
  return level == noSaturationLevel ? 1e20 : static_cast<double>(level);
}

int64_t loadedSaturationLevel(const ChannelRange& range) {
  const double level = range.fullScale * range.loadedPerPhysical;
  if (!std::isfinite(level)) return noSaturationLevel;
  // Loaded values are limited to the 32-bit range: its top is a plateau too.
  return static_cast<int64_t>(std::floor(std::min(level, 2147483647.0)));
}

double physicalSaturationLevel(const ImageLayout& layout, int32_t fileType, int32_t bzero, bool pixInsight) {
  if (!layout.known || layout.bitpix == 0) return fileSaturationLevel(fileType, bzero, pixInsight);
  if (layout.bitpix < 0) return pixInsight ? 1.0 : 1e20;
  const double stored = layout.bitpix == 8 ? 255.0 : layout.bitpix == 16 ? 32767.0
                        : layout.bitpix == 32                     ? 2147483647.0
                                                                  : 9223372036854775807.0;
  const double low = (layout.bitpix == 8 ? 0.0 : -stored - 1.0) * layout.bscale + layout.bzero;
  return std::max(low, stored * layout.bscale + layout.bzero);
}

namespace {

// The peak of the values other than blank pixels (32-bit channels only hold
// any): `pixels` counts those values.
ChannelPeak peakWithoutBlanks(const int32_t* pixels, size_t count) {
  ChannelPeak peak;
  int32_t largest = INT32_MIN, smallest = INT32_MAX;
  for (size_t i = 0; i < count; ++i) {
    if (pixels[i] == blankPixel) continue;
    ++peak.pixels;
    largest = std::max(largest, pixels[i]);
    smallest = std::min(smallest, pixels[i]);
  }
  if (peak.pixels == 0) return peak;
  peak.maximum = largest;
  peak.minimum = smallest;
  peak.atMaximum = static_cast<size_t>(std::count(pixels, pixels + count, largest));
  return peak;
}

// channelPeak over elements of any storage type; blank pixels passed over
// when the channel holds any.
template <class T>
ChannelPeak peakOf(const T* pixels, size_t count, bool blanks = false) {
  if constexpr (std::is_same_v<T, int32_t>) {
    if (blanks) return peakWithoutBlanks(pixels, count);
  }
  ChannelPeak peak;
  peak.pixels = count;
  if (count == 0) return peak;
  T largest = pixels[0], smallest = pixels[0];
  for (size_t i = 1; i < count; ++i) {
    largest = std::max(largest, pixels[i]);
    smallest = std::min(smallest, pixels[i]);
  }
  peak.maximum = largest;
  peak.minimum = smallest;
  peak.atMaximum = static_cast<size_t>(std::count(pixels, pixels + count, largest));
  return peak;
}

}  // namespace

ChannelPeak channelPeak(const int32_t* pixels, size_t count) { return peakOf(pixels, count); }

namespace {

// The peaks of long channels are found part by part on every core, each
// part's two passes over memory it has just brought into the cache; the
// parts' peaks then give the channel's exactly.
constexpr size_t peakPartPixels = size_t{1} << 18;

// Parts without a value (blank pixels only) play no part.
ChannelPeak joinedPeak(const std::vector<ChannelPeak>& parts) {
  size_t first = 0;
  while (first + 1 < parts.size() && parts[first].pixels == 0) ++first;
  ChannelPeak peak = parts[first];
  for (size_t k = first + 1; k < parts.size(); ++k) {
    const ChannelPeak& part = parts[k];
    if (part.pixels == 0) continue;
    if (part.maximum > peak.maximum) {
      peak.maximum = part.maximum;
      peak.atMaximum = part.atMaximum;
    } else if (part.maximum == peak.maximum) {
      peak.atMaximum += part.atMaximum;
    }
    peak.minimum = std::min(peak.minimum, part.minimum);
    peak.pixels += part.pixels;
  }
  return peak;
}

}  // namespace

int64_t saturationLevel(int64_t formatLevel, const ChannelPeak& peak) {
  const bool plateau = peak.maximum > peak.minimum && peak.atMaximum >= fewestPlateauPixels &&
                       peak.atMaximum <= peak.pixels / plateauShareDivisor;
  return plateau ? std::min<int64_t>(peak.maximum, formatLevel) : formatLevel;
}

void findSaturationLevels(CalibrationState& state, bool pixInsight) {
  const size_t size = static_cast<size_t>(std::max(state.imageInfo[redIndex].naxis1, 0)) *
                      static_cast<size_t>(std::max(state.imageInfo[redIndex].naxis2, 0));
  // The channels whose level comes from their own peak, cut into parts.
  struct Part {
    int channel;
    size_t first, count;
  };
  std::vector<Part> parts;
  std::array<std::vector<ChannelPeak>, 4> peaks;
  for (int c = redIndex; c <= blueIndex; ++c) {
    const PixelArray& pixels = state.imageData[c];
    if (pixels.empty()) {
      state.saturationLevels[c] = noSaturationLevel;
    } else if (state.saturationLevelSetting) {
      // The setting is in the data's own units; the loaded values are those
      // times the loader's scale (65000 for PixInsight data, 65535 for
      // normalised floats).
      const ChannelRange& range = state.channelRanges[c];
      const double scale = range.fullScale > 0 ? range.loadedPerPhysical : pixInsight ? pixInsightScale : 1.0;
      const double level = *state.saturationLevelSetting * scale;
      // A level is reached by whole pixel values: 60000.5 by 60001 and up.
      state.saturationLevels[c] = static_cast<int64_t>(std::ceil(std::min(level, 9.0e18)));
    } else {
      const size_t count = std::min(size, pixels.size());
      size_t first = 0;
      do {
        size_t n = std::min(peakPartPixels, count - first);
        parts.push_back({c, first, n});
        peaks[c].emplace_back();
        first += n;
      } while (first < count);
    }
  }
  std::vector<size_t> slot(parts.size());
  for (size_t k = 0, counted[4] = {}; k < parts.size(); ++k) slot[k] = counted[parts[k].channel]++;
  forEachInParallel(parts.size(), usableCores(), [&](size_t k, unsigned) {
    const Part& part = parts[k];
    const bool blanks = state.channelRanges[part.channel].blankPixels != 0;
    peaks[part.channel][slot[k]] = state.imageData[part.channel].visit(
        [&](const auto* pixels) { return peakOf(pixels + part.first, part.count, blanks); });
  });
  for (int c = redIndex; c <= blueIndex; ++c) {
    if (peaks[c].empty()) continue;
    const ChannelRange& range = state.channelRanges[c];
    const int64_t format = range.fullScale > 0
                               ? loadedSaturationLevel(range)
                               : formatSaturationLevel(state.fileTypes[c], state.imageInfo[c].bzero, pixInsight);
    state.saturationLevels[c] = saturationLevel(format, joinedPeak(peaks[c]));
  }
}

bool squareSaturated(const CalibrationState& state, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const int64_t width = state.imageInfo[redIndex].naxis1;
  if (width <= 0) return false;
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, width - 1);
  for (int c = redIndex; c <= blueIndex; ++c) {
    int64_t level = state.saturationLevels[c];
    if (level == noSaturationLevel) continue;
    // A blank pixel has no value: it never reaches a level.
    if (state.channelRanges[c].blankPixels != 0) level = std::max<int64_t>(level, int64_t{blankPixel} + 1);
    const PixelArray& pixels = state.imageData[c];
    const int64_t rows = static_cast<int64_t>(pixels.size()) / width;
    const bool reached = pixels.visit([&](const auto* elements) {
      for (int64_t y = y0; y <= std::min(y1, rows - 1); ++y) {
        const auto* row = elements + y * width;
        for (int64_t x = x0; x <= x1; ++x)
          if (row[x] >= level) return true;
      }
      return false;
    });
    if (reached) return true;
  }
  return false;
}

}  // namespace vellumar
