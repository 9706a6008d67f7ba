// The flags of a run: cancellation, a pixel read outside the image and the
// run (or plate solve) in progress.
#pragma once

namespace vellumar {

struct RunFlags {
  // "Cancel" pressed during the SExtractor runs: set by the window's Cancel
  // command, cleared when the runs start (sextractor) and when the program
  // folder changes (run/folder_turns).
  bool sexCancel = false;
  // "Cancel" pressed during the download: set by the window's Cancel
  // command, cleared by the download when it starts (catalogue).
  bool downloadCancel = false;
  // "Cancel" pressed (or Esc) while a plate solve runs: set by the window's
  // Cancel command, cleared when a solve starts (run/plate_solving).
  bool solveCancel = false;
  // A pixel was read outside the image (photometry/pixel_access sets it);
  // cleared by resetResults.
  bool pixelReadError = false;
  // A run or a plate solve is in progress (it lets window messages run): a
  // second one is refused. Set and cleared by the run (run/calibration_run)
  // and the solve (run/plate_solving).
  bool runInProgress = false;
};

}  // namespace vellumar
