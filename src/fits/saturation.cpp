#include "fits/saturation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

#include "core/parallel_work.h"
#include "fits/value_peaks.h"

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
  return peakOfElements(pixels, count);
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
  ChannelPeak peak;
  for (const ChannelPeak& part : parts) joinPeak(peak, part);
  return peak;
}

}  // namespace

int64_t saturationLevel(int64_t formatLevel, const ChannelPeak& peak) {
  const bool plateau = peak.maximum > peak.minimum && peak.atMaximum >= fewestPlateauPixels &&
                       peak.atMaximum <= peak.pixels / plateauShareDivisor;
  return plateau ? std::min<int64_t>(peak.maximum, formatLevel) : formatLevel;
}

void findSaturationLevels(LoadedPixels& pixels, const MeasurementSettings& measuring,
                          const ChosenImages& images, bool pixInsight) {
  const size_t size = static_cast<size_t>(std::max(images.imageInfo[redIndex].naxis1, 0)) *
                      static_cast<size_t>(std::max(images.imageInfo[redIndex].naxis2, 0));
  // The channels whose level comes from their own peak, cut into parts.
  struct Part {
    int channel;
    size_t first, count;
  };
  std::vector<Part> parts;
  std::array<std::vector<ChannelPeak>, 4> peaks;
  for (int c = redIndex; c <= blueIndex; ++c) {
    const PixelArray& channel = pixels.imageData[c];
    if (channel.empty()) {
      pixels.saturationLevels[c] = noSaturationLevel;
    } else if (measuring.saturationLevelSetting) {
      // The setting is in the data's own units; the loaded values are those
      // times the loader's scale (65000 for PixInsight data, 65535 for
      // normalised floats).
      const ChannelRange& range = pixels.channelRanges[c];
      const double scale = range.fullScale > 0 ? range.loadedPerPhysical : pixInsight ? pixInsightScale : 1.0;
      const double level = *measuring.saturationLevelSetting * scale;
      // A level is reached by whole pixel values: 60000.5 by 60001 and up.
      pixels.saturationLevels[c] = static_cast<int64_t>(std::ceil(std::min(level, 9.0e18)));
    } else if (const ChannelPeak* known = channel.knownPeak();
               known && known->pixels == std::min(size, channel.size()) &&
               pixels.channelRanges[c].blankPixels == 0) {
      // The load noted the peak of these values while it wrote them.
      peaks[c].push_back(*known);
    } else {
      const size_t count = std::min(size, channel.size());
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
    const bool blanks = pixels.channelRanges[part.channel].blankPixels != 0;
    peaks[part.channel][slot[k]] = pixels.imageData[part.channel].visit(
        [&](const auto* values) { return peakOf(values + part.first, part.count, blanks); });
  });
  for (int c = redIndex; c <= blueIndex; ++c) {
    if (peaks[c].empty()) continue;
    const ChannelRange& range = pixels.channelRanges[c];
    const int64_t format =
        range.fullScale > 0
            ? loadedSaturationLevel(range)
            : formatSaturationLevel(images.fileTypes[c], images.imageInfo[c].bzero, pixInsight);
    pixels.saturationLevels[c] = saturationLevel(format, joinedPeak(peaks[c]));
  }
}

bool squareSaturated(const ChosenImages& images, const LoadedPixels& pixels, int64_t x0, int64_t y0,
                     int64_t x1, int64_t y1) {
  const int64_t width = images.imageInfo[redIndex].naxis1;
  if (width <= 0) return false;
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, width - 1);
  for (int c = redIndex; c <= blueIndex; ++c) {
    int64_t level = pixels.saturationLevels[c];
    if (level == noSaturationLevel) continue;
    // A blank pixel has no value: it never reaches a level.
    if (pixels.channelRanges[c].blankPixels != 0)
      level = std::max<int64_t>(level, int64_t{blankPixel} + 1);
    const PixelArray& channel = pixels.imageData[c];
    const int64_t rows = static_cast<int64_t>(channel.size()) / width;
    const bool reached = channel.visit([&](const auto* elements) {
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
