// Plate solving on this machine: its settings, read from the settings file
// at start-up (run/settings_file) and written back only when set; and the
// solve the user asked for on choosing an image without a usable plate
// solution (selection asks, the front end then solves: run/plate_solving).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace vellumar {

// What the question's yes asks to solve: the image refused as the WCS (or
// Sum) File, or, with `file` empty, the colour images chosen in the Red
// field (a colour image without a plate solution).
struct AskedSolve {
  std::string file;                // the refused image's path; empty: the colour images
  ImageLayout layout;              // where its pixels lie
  std::vector<std::string> cards;  // its header, for the hints
};

struct PlateSolving {
  // "astrometryIndexFolder": the folder of astrometry.net's index files;
  // empty for Debian's. From the settings file, or typed in the solve's
  // dialog.
  std::string indexFolder;
  // "solveSeconds": the time bound of a solve, whole seconds 1..3600; empty
  // for the program's own (120). From the settings file or the dialog.
  std::optional<int> solveSeconds;
  // The user changed the two in the solve's dialog: the settings file
  // receives them at close (after the keys it always receives); otherwise
  // it keeps whatever it holds.
  bool settingsChanged = false;
  // A yes to the question on an image without a usable plate solution:
  // what to solve. Set by image selection, taken (and emptied) by the solve.
  std::optional<AskedSolve> asked;
};

}  // namespace vellumar
