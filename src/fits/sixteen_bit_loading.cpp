// The 16-bit loaders: the stored big-endian values plus BZERO, folded into
// the format's range (unsigned 16-bit, format 1; signed 16-bit, format 4).
#include "fits/pixel_loading.h"

#include <exception>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/message_pump.h"
#include "fits/channel_ranges.h"
#include "fits/load_set.h"
#include "fits/parallel_load.h"
#include "fits/pixel_format.h"

namespace vellumar {

using namespace loading;

namespace {

// How one loader turns the bytes of a chunk into stored values.
// The 16-bit conversions add BZERO and fold the sum back into the format's
// range. With an offset of usual size the sum fits 32 bits and the loop
// vectorises; any other offset is added in 64 bits.
template <int64_t largest>
struct Sixteen {
  static constexpr size_t bytesPerValue = 2;
  static constexpr bool narrowable = true;
  int64_t bzero;
  // The values fit 16 bits when BZERO lies within one format's range of 0:
  // then every value, folded, lies within 0..65535 (unsigned) or
  // -32768..32767 (signed) and is kept in that type, half the memory.
  PixelStorage storage() const {
    if constexpr (largest == 65535) return bzero >= 0 && bzero <= 65536 ? PixelStorage::uint16 : PixelStorage::int32;
    else return bzero >= -32768 && bzero <= 32768 ? PixelStorage::int16 : PixelStorage::int32;
  }
  template <class T>
  void convert(Bytes in, size_t count, T* out, size_t /*first*/) const {
    if (bzero > -(int64_t{1} << 30) && bzero < (int64_t{1} << 30)) {
      const int32_t offset = static_cast<int32_t>(bzero);
      for (size_t i = 0; i < count; ++i) {
        int32_t v = static_cast<int32_t>(bigEndian16(in + 2 * i)) + offset;
        out[i] = static_cast<T>(v > largest ? v - 65536 : v);
      }
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      int64_t v = int64_t{bigEndian16(in + 2 * i)} + bzero;
      if (v > largest) v -= 65536;
      out[i] = static_cast<T>(v);
    }
  }
};

using Unsigned16 = Sixteen<65535>;
using Signed16 = Sixteen<32767>;

}  // namespace

bool loadAllImageData(ReuseKeys& reuse, LoadedPixels& pixels, const ChosenImages& images, Ui& ui) {
  try {
    LoadSet set = chosenFiles(images, formatUnsigned16);
    MessagePump pump(ui);
    loadChannels(
        reuse, pixels, set, [&](int c) { return Unsigned16{set.bzero[c]}; }, PhysicalValues{}, &pump);
    setChannelRanges(pixels, images, formatUnsigned16, 1.0, false);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageData");
    return false;
  }
}

bool loadAllImageDataFloat16(ReuseKeys& reuse, LoadedPixels& pixels, const ChosenImages& images, Ui& ui) {
  try {
    LoadSet set = chosenFiles(images, formatSigned16);
    MessagePump pump(ui);
    loadChannels(
        reuse, pixels, set, [&](int c) { return Signed16{set.bzero[c]}; }, PhysicalValues{}, &pump);
    setChannelRanges(pixels, images, formatSigned16, 1.0, false);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAllImageDataFloat16");
    return false;
  }
}

}  // namespace vellumar
