// The 32-bit float loader (format 2): the stored floats rounded, ties to
// even, blank pixels counted; normalised data loaded again times 65535,
// PixInsight data read from their scaled copies.
#include "fits/pixel_loading.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "core/calibration_state.h"
#include "core/errors.h"
#include "core/message_pump.h"
#include "fits/channel_ranges.h"
#include "fits/load_set.h"
#include "fits/parallel_load.h"
#include "fits/pixel_format.h"
#include "fits/scaled_forms.h"

namespace vellumar {

using namespace loading;

namespace {

// 32-bit floats as the file stores them: blank pixels (NaN, infinite) loaded
// as blankPixel and counted, the others rounded (float_values.h); where the
// values lie counted too when countRange (to tell normalised data).
struct Float32 {
  static constexpr size_t bytesPerValue = 4;
  static constexpr bool narrowable = false;
  PixelStorage storage() const { return PixelStorage::int32; }
  const std::filesystem::path* file;
  bool countRange = false;
  // Loaded value per stored value: 1, or 65535 for normalised data, whose
  // values are multiplied in double precision before rounding.
  double scale = 1.0;
  size_t imagePixels = SIZE_MAX;  // the values counted in the census
  FloatCensus* census = nullptr;  // the piece's own (withCensus)
  void convert(Bytes in, size_t count, int32_t* out, size_t first) const {
    // The words turned into the floats' bits in place first; then each pass
    // reads them in order from there. Values beyond the image (padding) are
    // converted alike, not counted.
    bigEndianWords(in, count, out);
    const size_t counted = first >= imagePixels ? 0 : std::min(count, imagePixels - first);
    if (countRange) countFloatRanges(out, counted, first, *census);
    roundFloatWords(out, counted, scale, first, *file, *census);
    FloatCensus beyond;
    roundFloatWords(out + counted, count - counted, scale, first + counted, *file, beyond);
  }
};

}  // namespace

bool loadAllImageDataFloat32(ReuseKeys& reuse, LoadedPixels& pixels, const WorkFolders& folders,
                             const ChosenImages& images, Ui& ui) {
  try {
    std::string key = fileSetKey(ui);
    if (key == reuse.pixelFileSet) return true;
    LoadSet set = chosenFiles(images, formatFloat32);
    const bool pixInsight = isPixInsight(images, ui);
    if (pixInsight) {
      if (!copyTimes40k(folders, images, ui)) return false;
      for (int c = redIndex; c <= blueIndex; ++c) {
        set.files[c] = programFile(folders, images.tempFileNames[c]);
        set.asStored[c] = true;
        set.dataBytes[c] = 0;
        set.chosen[c].identity.reset();
      }
    }
    MessagePump pump(ui);
    const ChannelCensus census = loadChannels(
        reuse, pixels, set,
        [&](int c) {
          return Float32{&set.files[c], !pixInsight, 1.0, set.imagePixels[c]};
        },
        PhysicalValues{true, 1.0, nullptr, !pixInsight}, &pump);
    // Normalised data are loaded again scaled to 0..65535.
    const std::optional<FloatScale> scale = dataScale(ui, census, !pixInsight);
    if (!scale) return false;
    const bool normalised = *scale == FloatScale::normalised;
    if (normalised) {
      loadChannels(
          reuse, pixels, set,
          [&](int c) {
            return Float32{&set.files[c], false, normalisedScale, set.imagePixels[c]};
          },
          PhysicalValues{true, normalisedScale}, &pump);
    }
    setChannelRanges(pixels, images, formatFloat32, pixInsight ? 65000.0 : normalised ? normalisedScale : 1.0,
                     pixInsight || normalised, census);
    reuse.pixelFileSet = key;
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageDataFloat32.");
    return false;
  }
}

}  // namespace vellumar
