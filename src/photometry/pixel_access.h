// The guarded pixel access of the photometry, and the block reads that the
// star and cell loops use to check a whole rectangle once instead of every
// pixel.
//
// Pixels are addressed by column x and row y from 0; the pixel (x, y) of a
// channel is element y * W + x of imageData[channel], W being the red image's
// width (imageInfo[redIndex].naxis1) for all three channels.
#pragma once

#include <cstdint>

#include "core/pixel_array.h"
#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/run_flags.h"
#include "core/ui.h"

namespace vellumar {

// What getPixelValues returns after it has reported a read outside a channel.
inline constexpr int32_t pixelReadFailed = -10000;

// The text shown for a read outside a channel's pixels.
std::string pixelReadErrorText();

// The value of pixel (x, y) in channel redIndex, greenIndex or blueIndex, a
// negative value read as 0. When the element index y * W + x lies outside the
// channel's array (negative, not below its length, a channel not loaded, a
// channel number other than 1..3), sets the normal cursor, shows
// pixelReadErrorText(), sets run.pixelReadError and returns pixelReadFailed
// (-10000).
int32_t getPixelValues(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                       int32_t x, int32_t y, int channel);

// A rectangle of one channel, columns x0..x1 and rows y0..y1 inclusive,
// checked once: when every element index of the rectangle lies inside the
// channel, `pixels` is the channel and `width` is W, so pixel (x, y) of the
// rectangle is element y * width + x (at() gives it raised to 0; visit()
// hands a loop the elements in the channel's own storage, raw values).
// Otherwise `pixels` is null and the caller reads pixel by pixel through
// getPixelValues, which reports the first bad read exactly as the plain loop
// would.
struct PixelBlock {
  const PixelArray* pixels = nullptr;
  int64_t width = 0;
  bool inside() const { return pixels != nullptr; }
  int32_t at(int64_t x, int64_t y) const {
    int32_t v = (*pixels)[static_cast<size_t>(y * width + x)];
    return v < 0 ? 0 : v;
  }
  // f(elements): elements a `const T*` to the channel's first element.
  template <class F>
  decltype(auto) visit(F&& f) const {
    return pixels->visit(f);
  }
};
PixelBlock checkPixelBlock(const ChosenImages& images, const LoadedPixels& pixels, int channel, int64_t x0,
                           int64_t y0, int64_t x1, int64_t y1);

// Whether the channel holds blank pixels (blankPixel: no value), as its
// loader counted them (channelRanges).
bool holdsBlankPixels(const LoadedPixels& pixels, int channel);

// Whether a pixel of the rectangle x0..x1, y0..y1 of the channel is blank,
// each pixel being element y * W + x as the reads above take it (elements
// outside the array hold none). False at once for a channel without blank
// pixels.
bool rectangleHoldsBlank(const ChosenImages& images, const LoadedPixels& pixels, int channel, int64_t x0,
                         int64_t y0, int64_t x1, int64_t y1);

}  // namespace vellumar
