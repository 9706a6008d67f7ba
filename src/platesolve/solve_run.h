// Running astrometry.net's solve-field on one image: found on PATH, started
// by argument vector in a work folder of the program's, in a process group
// of its own; its output lines turned into stages for a progress panel; a
// time bound and cancel that end it and every process it started; each
// failure with a message that says what to do.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platesolve/solve_hints.h"

namespace vellumar {

// The time bound of a solve, seconds, unless the settings say otherwise
// (solveSeconds).
inline constexpr int defaultSolveSeconds = 120;

// How long cancel or the time bound waits for solve-field and its children
// to end on SIGTERM before SIGKILL ends what is left.
inline constexpr std::chrono::milliseconds stopGrace{300};

enum class SolveFailure {
  none,
  programMissing,   // no solve-field on the PATH
  noIndexFiles,     // the index folder holds no index file
  noIndexForScale,  // none of its index files suits the image at the hinted scale
  noStars,          // too few stars found in the image to solve it
  timeBound,        // the time bound (or solve-field's processor-time limit) ran out
  cancelled,        // the user cancelled
  notSolved,        // solve-field ended without a solution
  failed,           // solve-field could not be started or ended with an error
};

// What a solve is given.
struct SolveSetup {
  std::filesystem::path image;       // the FITS image to solve, absolute
  long long width = 0;               // its size, pixels
  long long height = 0;
  std::filesystem::path workFolder;  // absolute, existing, empty: solve-field's files go there
  // The folder of index files; empty for Debian's (debianIndexFolder).
  std::filesystem::path indexFolder;
  // The PATH that solve-field is looked for on.
  std::string searchPath;
  SolveHints hints;
  std::chrono::seconds timeBound{defaultSolveSeconds};  // below 1 s counts as 1 s
};

// What the caller is told while it runs.
struct SolveControl {
  // Called with each stage's words as it begins ("Finding the stars",
  // "Found 213 stars", ...); may be empty.
  std::function<void(const std::string& stage)> progress;
  // Asked about every 20 ms while solve-field runs (the window lets its
  // messages run there): true stops the solve. May be empty.
  std::function<bool()> cancelRequested;
};

struct SolveOutcome {
  SolveFailure failure = SolveFailure::none;  // none: solved
  std::string message;                        // the failure for the user; empty when solved
  std::filesystem::path solution;             // the header-only .wcs in the work folder, when solved
  int starsFound = -1;                        // stars solve-field found; -1 before it said
  std::string indexUsed;                      // the index file's name that solved it
  std::vector<std::string> stages;            // every stage reported, in order
  std::vector<std::string> log;               // solve-field's output lines
  std::chrono::milliseconds solveTime{0};     // from solve-field's start to its end
  bool solved() const { return failure == SolveFailure::none; }
};

// The fewest stars solve-field needs to find before a failure is put down
// to the image rather than to the index files.
inline constexpr int fewestStarsToSolve = 10;

// checkSolveSetup: the checks runSolveField makes before anything runs
// (below: solve-field on the PATH, index files in the folder, one for the
// hinted scale), on `setup` without its image or work folder: an outcome
// whose failure is none when they pass, else runSolveField's failure and
// message. Reads only the index files' first headers. Never fails.
SolveOutcome checkSolveSetup(const SolveSetup& setup);

// runSolveField: solves `setup.image`.
//   Checks first, before anything runs (checkSolveSetup): solve-field on setup.searchPath
//   (programMissing: "Plate solving needs astrometry.net, which is not
//   installed: no solve-field was found on the PATH.\nInstall the Debian
//   packages astrometry.net and astrometry-data-tycho2 (sudo apt install
//   astrometry.net astrometry-data-tycho2)."); index files in the folder
//   (noIndexFiles: "No astrometry.net index files were found in FOLDER.\n
//   Install the Debian package astrometry-data-tycho2, or name a folder of
//   index files as astrometryIndexFolder in the settings file."); with a
//   scale hint, an index file whose quads fit the image (noIndexForScale:
//   "None of the index files in FOLDER suits this image: at L to H″ a pixel
//   its star patterns are A′ to B′ across, the index files know patterns
//   of C′ to D′.\nInstall the index files for this field size, or check the
//   pixel scale.").
//   Writes: "astrometry.cfg" (indexConfigText) and solve-field's files into
//   setup.workFolder, nothing anywhere else.
//   Runs solve-field (solveFieldArguments, processor-time limit the time
//   bound) in the work folder with its output captured, and reports each
//   stage. Cancel or the time bound end it and all its children
//   (StartedProcess::stopGroup): cancelled "The plate solve was cancelled.",
//   timeBound "The plate solve found no solution within N seconds
//   (solveSeconds in the settings file sets the limit)." (also when
//   solve-field's own limit struck first).
//   Other failures: noStars "Too few stars were found in the image to solve
//   it: astrometry.net found N (at least 10 are needed)."; notSolved
//   "astrometry.net found no plate solution for the image (N stars found,
//   index files in FOLDER).\nGive the field's position and pixel scale, or
//   install the index files for its field size."; failed "solve-field could
//   not be started: REASON" or "solve-field failed (exit status S): LAST
//   LINE".
// Raises OperationError only when the work folder cannot be written (the
// configuration file's "Cannot write file ..."). Lets the caller run
// through `control` at least every 20 ms.
SolveOutcome runSolveField(const SolveSetup& setup, const SolveControl& control);

// solveStageOf: the stage an output line of solve-field begins, in the
// user's words, or "" for a line that begins none: "Reading the image",
// "Finding the stars", "Found N stars", "Matching the stars against the
// index files", "Solved with index NAME". Never fails.
std::string solveStageOf(const std::string& line);

}  // namespace vellumar
