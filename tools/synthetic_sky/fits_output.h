// Writing one synthetic image as a FITS file with cfitsio.
#pragma once

#include <filesystem>
#include <vector>

#include "header_keyword.h"
#include "synthetic_sky.h"

namespace vellumar::synthetic {

struct StoredFormat {
  PixelFormat format = PixelFormat::Unsigned16;
  int unsignedZero = 32768;  // Unsigned16: BZERO, 32768 or 32767
  bool pixInsight = false;   // Float32: store ADU / 65000, limited to 0..1
};

// The value a pixel of `adu` holds in the file's physical units: rounded to
// the nearest integer (ties to even) and limited to the range of the integer
// formats, ADU / 65000 limited to 0..1 for PixInsight data, unchanged for
// plain 32-bit floats.
double storedValue(const StoredFormat& format, float adu);

// Writes the primary image (width × height, row 0 first) in the format, with
// the keywords after the mandatory ones, replacing any file at `path`. The
// path is taken literally (no cfitsio extended file-name syntax). Throws
// std::runtime_error naming the path and cfitsio's reason.
void writeFitsImage(const std::filesystem::path& path, const StoredFormat& format, int width, int height,
                    const std::vector<float>& adu, const HeaderKeywords& keywords);

}  // namespace vellumar::synthetic
