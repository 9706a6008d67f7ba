#include "fits/channel_ranges.h"

#include <algorithm>
#include <limits>

#include "fits/pixel_format.h"

namespace vellumar::loading {

namespace {

// The largest physical value of a stored format.
double largestPhysical(int bitpix, double bzero, double bscale) {
  double low = 0, high = 0;
  switch (bitpix) {
    case 8: low = 0, high = 255; break;
    case 16: low = -32768, high = 32767; break;
    case 32: low = -2147483648.0, high = 2147483647.0; break;
    case 64: low = -9223372036854775808.0, high = 9223372036854775807.0; break;
    default: return std::numeric_limits<double>::infinity();
  }
  return std::max(low * bscale + bzero, high * bscale + bzero);
}

}  // namespace

void setChannelRanges(LoadedPixels& pixels, const ChosenImages& images, int formatCode,
                      double loadedPerPhysical, bool unitFloats, const ChannelCensus& census) {
  for (int c = redIndex; c <= blueIndex; ++c) {
    const ImageLayout& l = images.imageLayouts[c];
    ChannelRange& range = pixels.channelRanges[c];
    range.loadedPerPhysical = loadedPerPhysical;
    range.blankPixels = census[c].blanks;
    if (l.known && l.bitpix != 0) {
      range.fullScale = unitFloats && l.bitpix < 0 ? 1.0 : largestPhysical(l.bitpix, l.bzero, l.bscale);
    } else {
      switch (formatCode) {
        case formatUnsigned16: range.fullScale = 32767.0 + images.imageInfo[c].bzero; break;
        case formatSigned16: range.fullScale = 32767.0; break;
        case formatInteger32: range.fullScale = 2147483647.0; break;
        default: range.fullScale = unitFloats ? 1.0 : std::numeric_limits<double>::infinity(); break;
      }
    }
  }
}

}  // namespace vellumar::loading
