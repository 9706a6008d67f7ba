// Solving the plate of the chosen images here, from start to kept
// solution: the cache looked in first, else the image to solve written into
// a fresh folder of the program's, solve-field run on it, its solution kept
// in the cache and the folder removed. The entry point of File → Solve
// Plate…, of vellumar-cli --solve and of the question on a chosen image
// without a usable plate solution.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_identity.h"
#include "core/pixel_array.h"
#include "core/records.h"
#include "platesolve/solve_hints.h"
#include "platesolve/solve_run.h"

namespace vellumar {

// The folder below the program's work folder that holds the runs' folders.
inline constexpr const char* solveWorkFolderName = "plate-solve";

struct PlateSolveRequest {
  // The program's work folder (ProgramFolders::work): the runs go in
  // "plate-solve/", the kept solutions in "plate-solutions/".
  std::filesystem::path programFolder;

  // What is solved, one of:
  //  - the colour images: `channels` (each width × height, rows as stored),
  //    summed (writeChannelSum) — the solution is in their pixel frame;
  //  - a chosen image file, `imageFile` with its `layout` (imageToSolve).
  std::vector<const PixelArray*> channels;
  int32_t width = 0;
  int32_t height = 0;
  std::filesystem::path imageFile;
  ImageLayout layout;

  // The identities of the files the pixels came from, in order (the three
  // colour images, or the one file), and the form (solutionKey): the cache key.
  std::vector<FileIdentity> identities;
  std::string form;

  SolveHints hints;
  std::filesystem::path indexFolder;  // astrometryIndexFolder; empty: Debian's
  std::string searchPath;             // the PATH solve-field is looked for on
  std::chrono::seconds timeBound{defaultSolveSeconds};  // solveSeconds
};

struct PlateSolveResult {
  SolveOutcome outcome;               // solve-field's run (stages, failure, message)
  std::filesystem::path solution;     // the kept header-only solution, when solved
  bool fromCache = false;             // found in the cache: nothing was run
  bool solved() const { return !solution.empty(); }
};

// solvePlate: the plate solution of the request's images.
//   Reads: the cache "plate-solutions/KEY.wcs" (findCachedSolution); a hit
//   is the result at once (fromCache, the stage "Found a plate solution
//   made before").
//   Writes: a fresh folder "plate-solve/run-PID-N" of the program's work
//   folder, holding the image to solve and solve-field's files, removed
//   before it returns whatever the outcome; on success the solution kept in
//   "plate-solutions/KEY.wcs". The user's images are only read.
//   Fails: the outcome's failure and message (runSolveField), solution
//   empty; a folder or image that cannot be written gives failure `failed`
//   with the error's text. Never raises.
PlateSolveResult solvePlate(const PlateSolveRequest& request, const SolveControl& control);

}  // namespace vellumar
