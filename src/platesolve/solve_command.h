// The command line of astrometry.net's solve-field, built as a pure
// function: an argument vector (never a shell line), every file it writes in
// the program's work folder, the hints as its search limits.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platesolve/solve_hints.h"

namespace vellumar {

// Where Debian's index files lie (astrometry-data-tycho2 and the other
// astrometry-data-* packages install there).
inline constexpr const char* debianIndexFolder = "/usr/share/astrometry";

// The base name of the files solve-field writes: "solution.wcs" is the
// header-only plate solution (NAXIS 0, IMAGEW/IMAGEH), "solution.axy" the
// star list it solved from.
inline constexpr const char* solutionBaseName = "solution";

// Images with more pixels than this are halved in each direction before
// the stars are found (solve-field --downsample 2): finding them in a
// 24-megapixel image takes several seconds, in its quarter about one, and the
// positions are as good for stars at least 2 pixels wide.
inline constexpr long long downsampleAbovePixels = 12'000'000;

// The polynomial order of the distortion (SIP) that solve-field fits to the
// matched stars: 3 follows the cubic field distortion of common optics.
inline constexpr int solveTweakOrder = 3;

struct SolveFieldCall {
  std::filesystem::path program = "solve-field";  // the file to start (found on PATH by the caller)
  std::filesystem::path image;       // the FITS image to solve, absolute
  std::filesystem::path workFolder;  // absolute: solve-field's output and temporary files
  std::filesystem::path configFile;  // absolute: the backend configuration (indexConfigText)
  long long width = 0;               // the image's size in pixels
  long long height = 0;
  SolveHints hints;
  int cpuSeconds = 120;  // solve-field's own limit of processor time
};

// solveFieldArguments: the argument vector, program first:
//   program --config CONFIG --dir WORK --temp-dir WORK --out solution
//   --overwrite --no-plots --new-fits none --index-xyls none --rdls none
//   --corr none --match none --solved none --no-verify
//   --tweak-order 3 --cpulimit SECONDS [--downsample 2]
//   [--ra RA --dec DEC --radius R] [--scale-low L --scale-high H
//   --scale-units arcsecperpix] IMAGE
// --no-verify: a plate solution the image carries already is not trusted
// (an old or a wrong one is why it is being solved). Numbers with "."
// whatever the locale; degrees and arc seconds as in the hints. Never fails.
std::vector<std::string> solveFieldArguments(const SolveFieldCall& call);

// indexConfigText: astrometry-engine's configuration for the index files of
// `indexFolder`: "inparallel", "cpulimit SECONDS", "add_path FOLDER" and
// "autoindex", one a line. Raises OperationError ("The index folder ... cannot
// be given to astrometry.net: its name holds a line break or another control
// character.") for a name that would end its line early, for one ending in a
// blank (astrometry.net trims it), and for a relative folder ("The index folder ... must be an absolute path.").
std::string indexConfigText(const std::filesystem::path& indexFolder, int cpuSeconds);

}  // namespace vellumar
