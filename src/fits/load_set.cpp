#include "fits/load_set.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fits/header_cards.h"
#include "fits/image_layout.h"

namespace vellumar::loading {

namespace {

// The pixels of the primary array the header describes (the product of its
// axis lengths); every value read when the header is not kept or says no
// size.
size_t headerPixels(const std::optional<std::vector<std::string>>& cards) {
  const std::optional<long long> axes = cards ? cardInteger(*cards, "NAXIS") : std::nullopt;
  if (!axes || *axes < 1 || *axes > 999) return SIZE_MAX;
  size_t pixels = 1;
  for (long long k = 1; k <= *axes; ++k) {
    const std::optional<long long> length = cardInteger(*cards, "NAXIS" + std::to_string(k));
    if (!length || *length < 1 || static_cast<unsigned long long>(*length) > SIZE_MAX / pixels) return SIZE_MAX;
    pixels *= static_cast<size_t>(*length);
  }
  return pixels;
}

}  // namespace

LoadSet chosenFiles(const ChosenImages& images, int formatCode) {
  LoadSet set;
  for (int c = redIndex; c <= blueIndex; ++c) {
    const TimageData& image = images.imageInfo[c];
    set.files[c] = image.fileName;
    set.chosen[c].slot = c;
    if (image.identityOf == image.fileName) set.chosen[c].identity = image.identity;
    set.bzero[c] = image.bzero;
    set.layouts[c] = images.imageLayouts[c];
    set.asStored[c] = readAsStored(images, c, formatCode);
    const ImageLayout& l = set.layouts[c];
    set.imagePixels[c] = l.known && l.width > 0 && l.height > 0
                             ? static_cast<size_t>(l.width) * static_cast<size_t>(l.height)
                             : headerPixels(images.fitsHeaders[c]);
    if (l.known && l.width > 0 && l.height > 0 && l.bitpix != 0) {
      const unsigned long long bytes = static_cast<unsigned long long>(l.width) * static_cast<unsigned long long>(l.height) *
                                       static_cast<unsigned long long>(std::abs(l.bitpix) / 8);
      set.dataBytes[c] = (bytes + fitsRecordBytes - 1) / fitsRecordBytes * fitsRecordBytes;
    }
  }
  return set;
}

}  // namespace vellumar::loading
