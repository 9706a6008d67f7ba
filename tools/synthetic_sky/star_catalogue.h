// The generator's stars as a catalogue astrometry.net can build an index
// from, and stars taken from an astrometry.net index file (Debian's Tycho-2
// index files hold real stars' positions and VT magnitudes), for fields of
// real stars.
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

// The stars of an astrometry.net index file (its star tree's points and its
// MAG_VT or MAG column) within `radius` degrees of (ra, dec), J2000
// degrees, in the file's order. Throws std::runtime_error when the file is
// no index file of a layout this reads (little-endian 32-bit star tree).
std::vector<ListedStar> readIndexStars(const std::filesystem::path& indexFile, double ra, double dec,
                                       double radius);

// The field's stars from options.listedStars: solar colours (B − V 0.65,
// V − R 0.40, the magnitudes with 3 decimals), fluxes by R as for the
// invented stars, positions through `projection`; in the listed order.
std::vector<SyntheticStar> makeListedStars(const FieldOptions& options, Projection& projection);

}  // namespace vellumar::synthetic
