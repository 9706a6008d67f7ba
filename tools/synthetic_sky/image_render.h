// Rendering of one synthetic image in ADU: sky level with an optional
// gradient, Gaussian stars and Gaussian noise.
#pragma once

#include <cstdint>
#include <vector>

namespace vellumar::synthetic {

// A star as drawn: centre in array coordinates (column and row from 0, the
// centre of pixel (i, j) being (i, j)) and its total flux in ADU.
struct StarImage {
  double x = 0, y = 0;
  double flux = 0;
};

struct SkyModel {
  double level = 0;     // ADU at the left edge
  double gradient = 0;  // ADU added across the width, linearly to the right edge
  double noise = 0;     // sigma of the Gaussian noise, ADU
};

// The image, width × height values, row 0 first. Each star is a Gaussian of
// the given FWHM integrated over the pixels, drawn in a stamp that reaches
// out to where it falls below 0.01 ADU; noise comes from a seeded generator,
// so the same seed gives the same image.
std::vector<float> renderImage(int width, int height, const SkyModel& sky, double fwhm,
                               const std::vector<StarImage>& stars, std::uint64_t seed);

}  // namespace vellumar::synthetic
