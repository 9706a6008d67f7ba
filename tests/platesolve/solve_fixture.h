// Fields to plate-solve for the tests: a synthetic field written without
// its plate solution, an index of its own stars built by astrometry.net's
// build-astrometry-index, and how well a solution found places its stars
// (read with wcslib, independently of the program's transforms).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/pixel_array.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {

struct SolvingField {
  synthetic::FieldOptions options;
  synthetic::SyntheticField field;
  std::filesystem::path indexFolder;  // the index files of the field's own stars
};

// A field to solve: width x height at `scale` arc seconds a pixel, rotated
// by `rotation` degrees, right ascension growing to the right when
// `eastRight` (the mirrored parity), SIP distortion moving the corners by
// `sip` pixels, the plate solution a CD matrix; the benchmark field's stars
// above 4000 pixels of width.
synthetic::FieldOptions solvingFieldOptions(int width, int height, double scale, double rotation,
                                            bool eastRight, double sip);

// The channel in `file` as the program holds it (whole numbers, rounded).
PixelArray loadedChannel(const std::filesystem::path& file);

// Generates the field (without its solution, with its star table) into
// folder/"field" and builds its index into folder/"index": one index file per
// quad scale of build-astrometry-index's presets between a tenth and three
// quarters of the image's shorter side. Throws std::runtime_error when a
// program fails.
SolvingField makeSolvingField(synthetic::FieldOptions options, const std::filesystem::path& folder);

// Builds the index files of `starTable` for an image of width × height
// pixels at `scale` arc seconds a pixel into `indexFolder` (created).
void buildIndex(const std::filesystem::path& starTable, const std::filesystem::path& indexFolder, int width,
                int height, double scale);

// A 1200 × 900 field of invented stars at 15 arc seconds a pixel, without
// its plate solution: Debian's Tycho-2 index files suit its size but know
// none of its stars, so their solve fails (or runs into the time bound).
synthetic::FieldOptions inventedTycho2Field();

// Writes a width × height image of 32-bit floats holding only sky (1000)
// and Gaussian noise (sigma 5) of the seed: an image without stars.
void writeStarlessSky(const std::filesystem::path& file, int width, int height, unsigned seed);

// How a plate solution places the stars on the image: the RMS and the
// largest distance, pixels, between each on-image star's position through
// the solution (wcslib, SIP included) and where the generator drew it, in
// the colour images' frame (`rgbFrame`: rgbX, rgbY) or the plate-solved
// image's (wcsX, wcsY).
struct Placement {
  double rms = 0;
  double worst = 0;
  int stars = 0;
};
Placement solutionPlacement(const std::filesystem::path& solution,
                            const std::vector<synthetic::SyntheticStar>& stars, bool rgbFrame);

// The header cards (80 characters each, END left out) of a FITS file's
// primary header, read with cfitsio.
std::vector<std::string> readImageCards(const std::filesystem::path& file);

// The PATH of this process.
std::string machinePath();

// The process groups of the running processes whose command line names
// `text` (a folder of a test's, say): none once a solve's children are gone.
// Processes that end while it looks are passed over; it never throws.
std::set<pid_t> groupsNaming(const std::string& text);

// The Tycho-2 index file with the most stars of Debian's package
// astrometry-data-tycho2-10-19.
inline constexpr const char* tycho2StarIndex = "/usr/share/astrometry/index-tycho2-10.littleendian.fits";

}  // namespace vellumar::testing
