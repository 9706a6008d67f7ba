// The generator's stars as a catalogue astrometry.net can build an index
// from, and the stars of a field of listed stars (readIndexStars in
// synthetic_sky.h takes them from an astrometry.net index file).
#pragma once

#include <filesystem>
#include <vector>

#include "plate_solution.h"
#include "synthetic_sky.h"

namespace vellumar::synthetic {

// Writes `path` (replacing it): an empty primary header and a binary table
// with the columns RA and DEC (degrees, 64-bit floats) and MAG (the V
// magnitude, 32-bit float), one row per star, brightest first. Throws
// std::runtime_error naming the path and cfitsio's reason.
void writeStarTable(const std::filesystem::path& path, const std::vector<SyntheticStar>& stars);

// The field's stars from options.listedStars: solar colours (B − V 0.65,
// V − R 0.40, the magnitudes with 3 decimals), fluxes by R as for the
// invented stars, positions through `projection`; in the listed order.
std::vector<SyntheticStar> makeListedStars(const FieldOptions& options, Projection& projection);

}  // namespace vellumar::synthetic
