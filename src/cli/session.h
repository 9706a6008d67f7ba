// Applies vellumar-cli's actions to one window's state, as the user's clicks
// and typing would.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"

namespace vellumar::cli {

struct SessionResult {
  bool calibrationAsked = false;
  bool lastCalibrationSucceeded = false;
  // The window shows factors at the end (gFact and bFact are not empty).
  bool factorsShown = false;
  // A save asked for (--save-calibrated, --save-table, --save-solution) did not
  // write its files.
  bool saveFailed = false;
  // A plate solve asked for (--solve, a yes to the question) failed.
  bool solveFailed = false;
  // SIGINT or SIGTERM came while a solve ran: it was cancelled, and the
  // actions after it are not applied.
  bool interrupted = false;
  // Clicks that could not be made (a disabled button), for standard error.
  std::vector<std::string> notes;
};

// The window the actions work on.
struct Session {
  CalibrationState& state;
  HeadlessUi& ui;
  SessionResult result;
};

// solvePlateNow: File -> "Solve Plate…" as --solve does it
// (solvePlateOfChosenImages), each stage shown as a message "Plate solve:
// STAGE"; a solve that fails marks the run failed (solveFailed). Also what a
// yes to the question on an image without a usable plate solution leads to.
// SIGINT (Ctrl-C) or SIGTERM while it runs cancels the solve as Cancel does
// in the window (solve-field and its children, in a process group of their
// own, would not hear it) and marks the run interrupted; the signals' own
// handling is back when it returns.
void solvePlateNow(Session& session);

// Starts the window (settings read, start values; no notices fetched),
// applies every action of `options` in order (up to an interrupted solve),
// then closes it (temporary files
// deleted; the settings file written only with options.saveSettings). The
// actions' values were checked when the command line was read.
// It takes the whole state: it is the window's life, from its creation
// (startUp) through every action to its closing.
SessionResult runSession(CalibrationState& state, HeadlessUi& ui, const Options& options);

}  // namespace vellumar::cli
