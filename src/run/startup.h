// Start-up and closing of the main window. The window front end calls
// startUp once its widgets exist and shutDown when it closes; the
// headless front end calls both around its actions.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The files shutDown deletes from the program's folder.
extern const std::array<const char*, 8> temporaryFileNames;

// The version the update notice is compared with.
inline constexpr const char* programVersion = "1.0";

struct StartupOptions {
  // The command-line parameters; each is shown as the message
  // "Running with input param... " + parameter once the window shows.
  std::vector<std::string> parameters;
  // Fetch the message and update notices from the maker's site (the window
  // does, the headless front end does not).
  bool fetchNotices = true;
  // When set, the notices' step calls it instead of fetching them there: the
  // window starts a fetch beside itself (NoticeFetch) and shows the panels
  // when the answers arrive, so that a silent site never holds up the start.
  std::function<void()> startNoticeFetch;
};

// startUp: the main window's creation. It takes the whole state: it gives
// every part its start value and reads the settings file over them.
// Reads: the settings file (readIniFile); with options.fetchNotices the
// maker's notices (a few seconds at the most, silent on any network failure),
// fetched here or, with options.startNoticeFetch, only started here.
// Writes: the state's start values (no re-use keys, ApertureSize 0, GridSize
// 10, PhotometricMethod 1, the Classic family and its limits as the form
// shows them ("16.0", "19.0", "50"), tempFileNames, no chosen
// images, both NOMAD factors 1.0) and then the settings read over them; the
// controls (the settings, an empty star table in the NOMAD layout, empty
// result and position captions, Label28 "WCS File", Button3 disabled,
// bvPanel, gbPanel and nomadBtn "Turn NOMAD Adj OFF" shown, then the
// chosen catalogue's controls (showCatalogueChoice), the notice panels when a
// notice came, Form1 shown, the normal cursor).
// Fails: an error raised on the way shows its text followed by
// "... in procedure FormCreate.", ends the start-up, still shows Form1 and
// gives false. A failed settings read reports itself and does not end it.
bool startUp(CalibrationState& state, Ui& ui, const StartupOptions& options = {});

// shutDown: the main window's closing.
// Reads: edMinMag, edMaxMag and minStar, kept in the current settings
// family (so limits typed since the last method change are kept) and shown
// again. Writes: the settings file when `writeSettings` (updateIniFile);
// deletes the files of temporaryFileNames from the program's folder (a
// missing or undeletable one is passed over silently), unless another run
// keeps the folder for closeFolderWaitSeconds (run/folder_turns.h): its
// copies then stay for it; releases the colour images' header lists
// (fitsHeaders), and their pixels unless they are kept for the chosen files
// (pixelFileSet).
// Fails: an error raised on the way shows its text followed by
// "... in procedure FormClose." and gives false; the window closes all the
// same. A failed settings write reports itself.
bool shutDown(MenuSettings& settings, ChosenImages& images, LoadedPixels& pixels, const WorkFolders& folders,
              const ReuseKeys& reuse, const PlateSolving& solving, Ui& ui, bool writeSettings = true);

}  // namespace vellumar
