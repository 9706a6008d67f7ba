// Start-up and closing of the main window, as operations over the state and
// the controls: the window front end calls FormCreate once its widgets exist
// and FormClose when it closes; the headless front end calls both around its
// actions.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The files FormClose deletes from the program's folder when they exist.
extern const std::array<const char*, 7> temporaryFileNames;

struct StartupOptions {
  // The command-line parameters, each shown as a message once the window is
  // shown.
  std::vector<std::string> parameters;
  // Fetch the message and update notices from the maker's web site (the
  // window does, the headless front end does not).
  bool fetchNotices = true;
};

// The main window's creation, in this order: the temporary-copy names; the
// start values (no re-use keys, ApertureSize 0, GridSize 10,
// PhotometricMethod 1, the Classic family, the method flags false, Label28
// "WCS File", the Photometry Method menu enabled); readIniFile;
// showCurrentSettings; an empty workList, the NOMAD star-table layout with no
// cell selected, window messages run once; resetResults, the captions Label33,
// raLabel, decLabel, searLabel emptied, the normal cursor; Button3 disabled,
// imageInfo[1..3] emptied, both NOMAD factors 1.0; the notices; window
// messages run once, bvPanel, gbPanel and nomadBtn ("Turn NOMAD Adj OFF",
// enabled) shown, the star-table layout again; the window (Form1) shown; then
// one message "Running with input param... " + parameter per parameter, in
// order. The panels' positions are fixed by the window itself. An error raised
// on the way shows its text followed by "... in procedure FormCreate.", ends
// the steps, still shows the window, and gives false. A failed settings read
// has reported itself and does not end the steps.
bool FormCreate(CalibrationState& state, Ui& ui, const StartupOptions& options = {});

// The main window's closing, in this order: the texts of edMinMag, edMaxMag
// and minStar captured into the current family (saveCurrentSettings), so that
// limits typed since the last method change are kept, and shown again; the
// temporary files of temporaryFileNames deleted from the program's folder
// where they exist (a missing one is no error); updateIniFile when
// `writeSettings`; the header lists of the three colour images released, and
// their pixels unless they are kept for the chosen files. An error raised on
// the way shows its text followed by "... in procedure FormClose." and gives
// false; the window closes all the same.
bool FormClose(CalibrationState& state, Ui& ui, bool writeSettings = true);

}  // namespace vellumar
