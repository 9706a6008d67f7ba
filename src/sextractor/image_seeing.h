// The stars' width measured by the program itself on the detection image (in pixels,
// within milliseconds), so that the three channels' SExtractor runs need no first
// pass and start at once: twice the median half-light radius of the image's
// bright, unsaturated, isolated stars, the measure the first pass takes from
// SExtractor's FLUX_RADIUS (seeing_estimate.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace vellumar {

// Fewer measured stars than this give no width: the first pass measures.
inline constexpr size_t fewestImageStars = 10;

// Rows of an image as physical values, NaN for blank pixels.
struct ImageBand {
  std::vector<float> values;  // width * rows, row by row
  long width = 0;
  long rows = 0;
};

// seeingFromBands: the FWHM in pixels of the stars in `bands`. Stars are the
// local maxima more than 25 times the band's noise (from the median
// absolute deviation) above its median, brightest first, at most 60 of them
// measured; one is left out when a pixel of its surroundings reaches
// `saturationLevel`, is blank or is brighter than its peak (a brighter
// neighbour), when it lies too near the band's edge for its surroundings,
// or when it is narrower than 1 pixel (a hot pixel). Each star's half-light
// radius: the radius that holds half the light inside 1.33 times its width at
// half maximum (at least 3.5 pixels; the aperture SExtractor's FLUX_RADIUS
// reads, 2.5 Kron radii of a Gaussian star), above the median of a ring
// around it, sampled 5 x 5 times per pixel about its centroid. The width is
// twice the median radius of the brighter half of the stars measured.
// Nothing when fewer than fewestImageStars were measured. Never fails.
std::optional<double> seeingFromBands(const std::vector<ImageBand>& bands, double saturationLevel);

// seeingFromImage: seeingFromBands on bands of 128 rows across the whole
// width, 8 of them spread evenly over the height (the whole image when it
// is no higher than that), of the primary image of the FITS file at `path`
// (fits/image_rows.h), read on up to as many threads as there are bands.
// `saturationLevel` is in the image's physical units. Nothing when the
// image gives no width, and when the file cannot be read (SExtractor, given
// it next, then says so itself).
std::optional<double> seeingFromImage(const std::filesystem::path& path, double saturationLevel);

}  // namespace vellumar
