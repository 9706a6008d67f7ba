// Plain records shared by the subsystems: a catalogue star, a chosen image,
// a background grid cell, a SExtractor detection, a settings family.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/file_identity.h"

namespace vellumar {

// One star of the downloaded catalogue that passed the magnitude and colour
// windows. Sky position and photometry come from the parser; the pixel
// position and the on-image mark from the star location.
struct CatalogStar {
  float ra = 0;        // right ascension, decimal degrees
  float dec = 0;       // declination, decimal degrees
  int32_t x = 0;       // pixel column in the red channel
  int32_t y = 0;       // pixel row in the red channel
  float bMag = 0;      // catalogue B magnitude
  float vMag = 0;      // catalogue V magnitude (ordering key)
  float bvIndex = 0;   // B - V, computed in 32-bit floats
  bool onImage = false;  // inside the image with the dead-zone border free
  float rMag = 0;      // catalogue R magnitude (V - R = vMag - rMag)
};

// What the program knows of one chosen image.
struct TimageData {
  std::string fileName;  // full path of the chosen FITS file
  float centerRA = 0;    // field reference point, degrees
  float centerDec = 0;
  int32_t naxis2 = 0;    // height in pixels
  int32_t naxis1 = 0;    // width in pixels; pixel arrays are x + y * naxis1
  int32_t bzero = 0;     // 32767 or 32768 for unsigned 16-bit images, else 0
  // The file `identityOf` as it was when its header was read (when it was
  // chosen); it says nothing of fileName once that names another file.
  std::optional<FileIdentity> identity;
  std::string identityOf;
  size_t headerDigest = 0;  // of the header cards as read then
};

// Where a chosen image's pixels lie and how they are stored, as its header
// says (fits/image_layout.h reads it).
struct ImageLayout {
  bool known = false;     // the header's form has been read
  int32_t hdu = 0;        // 1 the primary array, 2 the first extension; 0 no pixels
  int32_t planes = 0;     // NAXIS3 of a colour image (3), else 1
  int32_t plane = 0;      // the plane the slot takes, 1..planes
  int32_t width = 0;      // NAXIS1, pixels
  int32_t height = 0;     // NAXIS2, pixels
  int32_t bitpix = 0;     // BITPIX: 8, 16, 32, 64, -32 or -64
  double bzero = 0.0;     // BZERO, 0 when absent
  double bscale = 1.0;    // BSCALE, 1 when absent
  bool compressed = false;  // a tile-compressed image
};

// The range a loaded channel's values can reach, for code that needs the
// format's full scale (a saturation level): the largest physical value the
// format holds (BZERO and BSCALE applied; 255 for 8-bit, 65535 for unsigned
// 16-bit, 32767 for signed 16-bit, 4294967295 for unsigned 32-bit, 1.0 for
// normalised or PixInsight floats, infinity for other floats), and the
// factor from physical to loaded values (65535 for normalised floats, 65000
// for PixInsight copies, 257 for 8-bit data, else 1). Loaded values are limited to the 32-bit
// range, so the loaded full scale is min(fullScale * loadedPerPhysical,
// 2147483647). blankPixels counts the channel's blank pixels (below).
struct ChannelRange {
  double fullScale = 0.0;
  double loadedPerPhysical = 1.0;
  uint64_t blankPixels = 0;
};

// A blank pixel, one without a value (NaN or infinite in floating-point
// data, as a stack's border or a masked strip holds them), loads as this.
// Only a channel whose ChannelRange counts blank pixels holds any: there no
// other value loads as it (a floating-point value that rounds to it loads
// one above), so code that reads such a channel tells them apart, and code
// that reads any other channel needs no test at all.
inline constexpr int32_t blankPixel = INT32_MIN;

// Bounds of one background grid cell in pixels of the red image, inclusive.
struct GridCell {
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  int32_t firstCol = 0;
  int32_t lastCol = 0;
  bool operator==(const GridCell&) const = default;
};

// A measured star's flux ratios red / green and red / blue in full
// precision, as the fill of the star table found them (the table shows them
// with two decimals).
struct StarRatios {
  bool measured = false;  // the star has a row of the table
  float green = 0;
  float blue = 0;
};

// One SExtractor detection in one channel.
struct tSexStar {
  float flux = 0;  // in SExtractor's units
  float x = 0;     // column, SExtractor's convention (first pixel is 1)
  float y = 0;     // row, same convention
  // SExtractor flagged a saturated pixel (FLAGS bit 4): the detection marks
  // a clipped star and gives no flux to use.
  bool saturated = false;
  int32_t flags = 0;  // SExtractor's FLAGS of the detection
};

// The colour indices a catalogue star must have to count as solar-coloured,
// both bounds included.
struct ColourWindow {
  float bvMin = 0, bvMax = 0;
  float vrMin = 0, vrMax = 0;
};

// Magnitude limits and minimum flux of one settings family, as typed.
struct tDefaultSettings {
  std::string minMag;
  std::string maxMag;
  std::string minStarVal;
};

}  // namespace vellumar
