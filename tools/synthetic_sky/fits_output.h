// Writing synthetic images as FITS files with cfitsio.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "header_keyword.h"
#include "image_defects.h"
#include "synthetic_sky.h"

namespace vellumar::synthetic {

struct StoredFormat {
  PixelFormat format = PixelFormat::Unsigned16;
  int unsignedZero = 32768;  // Unsigned16: BZERO, 32768 or 32767
  bool pixInsight = false;   // Float32: store ADU / 65000, limited to 0..1
  bool normalised = false;   // Float32, Float64: store ADU / 65535, limited to 0..1
  double gain = 1.0;         // integer formats: physical value per ADU
  ImageLayout layout = ImageLayout::Primary;
};

// The BSCALE and BZERO of the Scaled16 format.
inline constexpr double scaled16Scale = 1.5;
inline constexpr double scaled16Zero = 100.0;

// The value a pixel of `adu` holds in the file's physical units: for the
// integer formats ADU times the gain rounded to the nearest value the format
// can hold (ties to even) and limited to its range; ADU / 65000 limited to
// 0..1 for PixInsight data, ADU / 65535 limited to 0..1 for normalised data,
// and unchanged for plain floats.
double storedValue(const StoredFormat& format, float adu);

// Writes one image in the format and layout, replacing any file at `path`:
// one plane (width × height, row 0 first) or several (a cube with NAXIS3 =
// the number of planes), with the keywords after the mandatory ones. A
// plane's `given` pixels, where given, are stored as they say instead. The
// path is taken literally (no cfitsio extended file-name syntax). Throws
// std::runtime_error naming the path and cfitsio's reason.
void writeFitsImage(const std::filesystem::path& path, const StoredFormat& format, int width, int height,
                    const std::vector<const std::vector<float>*>& planes, const HeaderKeywords& keywords,
                    const std::vector<const StoredPixels*>& given = {});

// Writes a header-only FITS file (BITPIX 8, NAXIS 0) holding the keywords.
void writeHeaderOnly(const std::filesystem::path& path, const HeaderKeywords& keywords);

// The keywords as cfitsio writes them into a header (BITPIX 8, NAXIS 0 and
// the keywords), as 80-character cards without END: what a reader of such a
// file gets.
std::string headerText(const HeaderKeywords& keywords);

}  // namespace vellumar::synthetic
