#include "photometry/pixel_access.h"

namespace vellumar {

namespace {

const PixelArray* channelPixels(const LoadedPixels& pixels, int channel) {
  if (channel < redIndex || channel > blueIndex) return nullptr;
  return &pixels.imageData[channel];
}

}  // namespace

std::string pixelReadErrorText() {
  return "Range check error"
         "\nIn function getPixelValues.\n"
         "The FITS files may not all have the same bits/pixel."
         "\n"
         "The FITS files may not all be the same size.";
}

int32_t getPixelValues(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                       int32_t x, int32_t y, int channel) {
  const PixelArray* channelData = channelPixels(pixels, channel);
  int64_t index = static_cast<int64_t>(y) * images.imageInfo[redIndex].naxis1 + x;
  if (channelData == nullptr || index < 0 || index >= static_cast<int64_t>(channelData->size())) {
    ui.setBusyCursor(false);
    ui.showMessage(pixelReadErrorText());
    run.pixelReadError = true;
    return pixelReadFailed;
  }
  int32_t value = (*channelData)[static_cast<size_t>(index)];
  return value < 0 ? 0 : value;
}

PixelBlock checkPixelBlock(const ChosenImages& images, const LoadedPixels& pixels, int channel, int64_t x0,
                           int64_t y0, int64_t x1, int64_t y1) {
  PixelBlock block;
  const PixelArray* channelData = channelPixels(pixels, channel);
  int64_t width = images.imageInfo[redIndex].naxis1;
  // With a positive width the element index grows with both x and y, so the
  // rectangle lies inside when its first and last elements do.
  if (channelData == nullptr || width <= 0 || x1 < x0 || y1 < y0) return block;
  int64_t size = static_cast<int64_t>(channelData->size());
  int64_t first = y0 * width + x0;
  int64_t last = y1 * width + x1;
  if (first < 0 || last >= size) return block;
  block.pixels = channelData;
  block.width = width;
  return block;
}

bool holdsBlankPixels(const LoadedPixels& pixels, int channel) {
  return channelPixels(pixels, channel) != nullptr && pixels.channelRanges[channel].blankPixels != 0;
}

bool rectangleHoldsBlank(const ChosenImages& images, const LoadedPixels& pixels, int channel, int64_t x0,
                         int64_t y0, int64_t x1, int64_t y1) {
  if (!holdsBlankPixels(pixels, channel)) return false;
  const PixelArray& channelData = pixels.imageData[channel];
  const int64_t width = images.imageInfo[redIndex].naxis1;
  const int64_t size = static_cast<int64_t>(channelData.size());
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x) {
      const int64_t index = y * width + x;
      if (index >= 0 && index < size && channelData[static_cast<size_t>(index)] == blankPixel) return true;
    }
  return false;
}

}  // namespace vellumar
