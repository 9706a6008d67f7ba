// Plain records shared by the subsystems: a catalogue star, a chosen image,
// a background grid cell, a SExtractor detection, a settings family.
#pragma once

#include <cstdint>
#include <string>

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
};

// What the program knows of one chosen image.
struct TimageData {
  std::string fileName;  // full path of the chosen FITS file
  float centerRA = 0;    // field reference point, degrees
  float centerDec = 0;
  int32_t naxis2 = 0;    // height in pixels
  int32_t naxis1 = 0;    // width in pixels; pixel arrays are x + y * naxis1
  int32_t bzero = 0;     // 32767 or 32768 for unsigned 16-bit images, else 0
};

// Bounds of one background grid cell in pixels of the red image, inclusive.
struct GridCell {
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  int32_t firstCol = 0;
  int32_t lastCol = 0;
};

// One SExtractor detection in one channel.
struct tSexStar {
  float flux = 0;  // in SExtractor's units
  float x = 0;     // column, SExtractor's convention (first pixel is 1)
  float y = 0;     // row, same convention
  // SExtractor flagged a saturated pixel (FLAGS bit 4): the detection marks
  // a clipped star and gives no flux to use.
  bool saturated = false;
};

// Magnitude limits and minimum flux of one settings family, as typed.
struct tDefaultSettings {
  std::string minMag;
  std::string maxMag;
  std::string minStarVal;
};

}  // namespace vellumar
