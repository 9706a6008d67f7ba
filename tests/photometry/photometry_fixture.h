// Small in-memory images and plate solutions for the photometry tests: three
// channels of one size, pixels set directly, and a linear plate solution on
// which a star at sky position (x / 100, y / 100) degrees projects exactly
// onto array position (x, y).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "support/fits_writer.h"

namespace vellumar::testing {

// Three channels of width x height pixels, every pixel `fill`.
inline void makeImage(CalibrationState& state, int width, int height, int32_t fill = 0) {
  state.images.imageInfo[redIndex].naxis1 = width;
  state.images.imageInfo[redIndex].naxis2 = height;
  for (int c = redIndex; c <= blueIndex; ++c)
    state.pixels.imageData[c].assign(static_cast<size_t>(width) * height, fill);
}

inline void setPixel(CalibrationState& state, int channel, int x, int y, int32_t value) {
  state.pixels.imageData[channel][static_cast<size_t>(y) * state.images.imageInfo[redIndex].naxis1 + x] =
      value;
}

inline void setPixelAll(CalibrationState& state, int x, int y, int32_t value) {
  for (int c = redIndex; c <= blueIndex; ++c) setPixel(state, c, x, y, value);
}

// Sets every pixel of the square of half-width r around (x, y) in a channel.
inline void fillSquare(CalibrationState& state, int channel, int x, int y, int r, int32_t value) {
  for (int cx = x - r; cx <= x + r; ++cx)
    for (int cy = y - r; cy <= y + r; ++cy) setPixel(state, channel, cx, cy, value);
}

// A CDELT plate solution in the WCS slot: 0.01 degree per pixel, reference
// pixel 1 at sky position 0, no rotation, CTYPE1 gnomonic and CTYPE2 not, so
// that the projection is the plain offset. Array position = sky * 100 for the
// Classic method; FITS position = sky * 100 + 1 for the SExtractor methods.
inline void setLinearPlateSolution(CalibrationState& state, int wcsHeight) {
  state.plate.haveCDELT = true;
  state.plate.cdelt[1] = state.plate.cdelt[2] = 0.01f;
  state.plate.crpix[1] = state.plate.crpix[2] = 1.0f;
  state.plate.crval[1] = state.plate.crval[2] = 0.0f;
  state.plate.crota[1] = state.plate.crota[2] = 0.0f;
  state.images.fitsHeaders[wcsIndex] = std::vector<std::string>{
      card("SIMPLE", "T"), card("CTYPE1", "'RA---TAN'"), card("CTYPE2", "'DEC'"), card("END")};
  state.images.imageInfo[wcsIndex].naxis2 = wcsHeight;
}

// A catalogue star that the linear plate solution puts at array position (x, y).
inline CatalogStar starAt(int x, int y, float vMag = 12.0f) {
  CatalogStar star;
  star.ra = static_cast<float>(x) / 100.0f;
  star.dec = static_cast<float>(y) / 100.0f;
  star.vMag = vMag;
  star.bMag = vMag + 0.65f;
  star.bvIndex = 0.65f;
  return star;
}

// A located star at (x, y), as the star table fill reads it.
inline CatalogStar locatedStar(int x, int y, float bMag = 12.65f, float bv = 0.65f) {
  CatalogStar star;
  star.x = x;
  star.y = y;
  star.bMag = bMag;
  star.bvIndex = bv;
  star.onImage = true;
  return star;
}

}  // namespace vellumar::testing
