// The cfitsio path of the pixel loaders: a plane of any layout and BITPIX
// read as physical values (BZERO and BSCALE applied) and turned into loaded
// values.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/message_pump.h"
#include "core/pixel_array.h"
#include "core/records.h"
#include "fits/float_values.h"
#include "fits/pixel_chunks.h"

namespace vellumar::loading {

// Physical values (BZERO and BSCALE applied by cfitsio) to loaded values:
// multiplied by the scale, rounded to the nearest integer (ties to even).
// Integer data are limited to the 32-bit range (an unsigned 32-bit value
// above 2147483647 is kept as 2147483647); floating-point data as
// roundPhysicalFloats says (blanks, the census, a value outside the range
// an error).
struct PhysicalValues {
  bool floating = false;
  double scale = 1.0;
  const std::filesystem::path* file = nullptr;
  bool countRange = false;
  FloatCensus* census = nullptr;  // the piece's own (withCensus)
  void convert(const double* in, size_t count, int32_t* out, size_t first) const {
    if (!floating) {
      for (size_t i = 0; i < count; ++i) {
        double value = std::clamp(in[i] * scale, -2147483648.0, 2147483647.0);
        out[i] = static_cast<int32_t>(std::nearbyint(value));
      }
      return;
    }
    roundPhysicalFloats(in, count, out, scale, countRange, first, *file, *census);
  }
};

// Reads the slot's plane of an image through cfitsio (any layout, any
// BITPIX) as physical values into `out`, converted by `conversion`.
void loadChannelThroughCfitsio(const std::filesystem::path& fileName, const ChosenIdentity& chosen,
                               const ImageLayout& layout, const PhysicalValues& conversion,
                               PixelArray& out, MessagePump* pump);

}  // namespace vellumar::loading
