// What real images hold beside their sky and stars: blank pixels (NaN), as
// a stack's border or a masked strip, and normalised values just outside
// 0..1, as calibrated, sky-subtracted or stacked data have a few.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "synthetic_sky.h"

namespace vellumar::synthetic {

// Pixels whose stored value is given directly: index in the plane (row 0
// first) and the value stored, in ascending index order.
using StoredPixels = std::vector<std::pair<std::size_t, double>>;

// Sets the pixels of the image (width x height ADU, row 0 first) in the
// options' blank border (every pixel fewer than blankBorder pixels from an
// edge) and blank strip (blankStrip columns about the middle column) to NaN.
void blankPixels(const FieldOptions& options, std::vector<float>& adu);

// The pixels of normalised data to store just outside 0..1: the share
// outsideUnit of the image's pixels (rounded to the nearest count), none of
// them blank: half of them (rounded down) the brightest pixels, the cores
// of the brightest stars, from 1.0001 to 1.001, as flat-fielding lifts
// clipped cores above full scale; the others chosen at random by `seed`,
// from -0.001 to -0.0001, as over-subtracted pixels go below 0. None when
// the share is 0.
StoredPixels outsideUnitPixels(const FieldOptions& options, const std::vector<float>& adu,
                               std::uint64_t seed);

}  // namespace vellumar::synthetic
