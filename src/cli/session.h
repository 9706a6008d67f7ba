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
  // A save asked for (--save-calibrated, --save-table) did not write its files.
  bool saveFailed = false;
  // Clicks that could not be made (a disabled button), for standard error.
  std::vector<std::string> notes;
};

// The window the actions work on.
struct Session {
  CalibrationState& state;
  HeadlessUi& ui;
  SessionResult result;
};

// Starts the window (settings read, start values; no notices fetched),
// applies every action of `options` in order, then closes it (temporary files
// deleted; the settings file written only with options.saveSettings). The
// actions' values were checked when the command line was read.
// It takes the whole state: it is the window's life, from its creation
// (startUp) through every action to its closing.
SessionResult runSession(CalibrationState& state, HeadlessUi& ui, const Options& options);

}  // namespace vellumar::cli
