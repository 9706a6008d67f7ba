// Small star fields written by cfitsio for the SExtractor runs: Gaussian
// stars of 3 pixels FWHM on a flat sky with a little noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "support/fits_writer.h"

namespace vellumar::testing {

struct FieldStar {
  double x;     // column of the centre, first pixel 0
  double y;     // row of the centre, first pixel 0
  double flux;  // total counts in the red image
};

inline constexpr int fieldSize = 256;

// 36 stars on a jittered 6 x 6 grid, 40 pixels apart, of differing flux.
inline std::vector<FieldStar> fieldStars() {
  std::vector<FieldStar> stars;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> jitter(-4.0, 4.0);
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 6; ++i) {
      double flux = 30000.0 + 4000.0 * ((i * 7 + j * 5) % 36);
      stars.push_back({28.0 + 40 * i + jitter(random), 28.0 + 40 * j + jitter(random), flux});
    }
  }
  return stars;
}

// Writes the field with every star's flux divided by `divisor`, as unsigned
// 16-bit data (bitpix 16 with BZERO 32768) or 32-bit floats (bitpix -32).
inline void writeStarField(const std::filesystem::path& path, double divisor, int bitpix,
                           unsigned noiseSeed) {
  const double sigma = 3.0 / 2.3548;
  std::vector<double> value(static_cast<size_t>(fieldSize) * fieldSize, 1000.0);
  for (const FieldStar& s : fieldStars()) {
    double peak = s.flux / divisor / (2 * M_PI * sigma * sigma);
    int x0 = static_cast<int>(s.x), y0 = static_cast<int>(s.y);
    for (int y = std::max(0, y0 - 10); y < std::min(fieldSize, y0 + 11); ++y) {
      for (int x = std::max(0, x0 - 10); x < std::min(fieldSize, x0 + 11); ++x) {
        double r2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
        value[static_cast<size_t>(y) * fieldSize + x] += peak * std::exp(-r2 / (2 * sigma * sigma));
      }
    }
  }
  std::mt19937 random(noiseSeed);
  std::normal_distribution<double> noise(0.0, 5.0);
  FitsImage image;
  image.bitpix = bitpix;
  image.width = fieldSize;
  image.height = fieldSize;
  for (double v : value) {
    double pixel = v + noise(random);
    image.stored.push_back(bitpix == 16 ? std::round(std::clamp(pixel, 0.0, 65535.0)) - 32768.0 : pixel);
  }
  if (bitpix == 16) image.keywords.push_back({"BZERO", 32768.0, ""});
  writeFits(path, image);
}

}  // namespace vellumar::testing
