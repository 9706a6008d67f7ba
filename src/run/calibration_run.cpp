#include "run/calibration_run.h"

#include <exception>

#include "catalogue/catalogue_download.h"
#include "core/busy_cursor.h"
#include "core/errors.h"
#include "photometry/star_location.h"
#include "run/calibration_steps.h"
#include "run/plate_fit.h"
#include "selection/image_selection.h"
#include "run/folder_turns.h"
#include "sextractor/sextractor_run.h"

namespace vellumar {

namespace {

// Keeps a second run from starting while this one lets window messages run.
class RunGuard {
 public:
  explicit RunGuard(CalibrationState& state) : state_(state), owner_(!state.run.runInProgress) {
    if (owner_) state_.run.runInProgress = true;
  }
  ~RunGuard() {
    if (owner_) state_.run.runInProgress = false;
  }
  bool refused() const { return !owner_; }

 private:
  CalibrationState& state_;
  bool owner_;
};

// The steps from the previous result cleared to the new one shown. False
// at the first step that fails; an error raised propagates.
bool measureAndShow(CalibrationState& state, Ui& ui) {
  if (!downloadVizier(state, ui) || !readCatalogueStars(state, ui)) return false;
  // Both methods load the pixels: the saturation levels and each star's
  // test against them need them.
  if (!loadChannelPixels(state, ui)) return false;
  if (sextractorMethodInForce(state.settings)) {
    readSExtractorCatalogues(state);
  } else if (!measureBackground(state, ui)) {
    return false;
  }
  if (!getCCDsoftXYstarLocations(state, ui)) return false;
  checkPlateFit(state.results, state.images, state.pixels, state.catalogue, ui);
  if (!fillStarTable(state, ui)) return false;
  releaseUnkeptImageData(state.pixels, state.reuse, ui);
  return showCalibration(state, ui);
}

// A run that fails before its work begins (the checks, the SExtractor
// runs) leaves the previous result as it was, whole; one that fails once
// the previous result is cleared shows none, whatever a step wrote before
// it failed (some rows of the table, the method's name): no command may act
// on a part of a result.
bool runSteps(CalibrationState& state, Ui& ui) {
  if (!checkChannelFiles(state, ui) || !checkChosenFiles(state, ui) || !checkBitsPerPixel(state, ui) ||
      !checkImageSizes(state, ui))
    return false;
  BusyCursor cursor(ui);
  bool cleared = false;
  try {
    // The method is asked for at each branch: the window runs during the
    // download, and the run follows the menu as it stands at that point.
    if (sextractorMethodInForce(state.settings) && !prepareAndRunSExtractor(state, ui)) return false;
    clearLastResults(state, ui);
    cleared = true;
    if (measureAndShow(state, ui)) return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function Button3Click.");
  }
  if (cleared) resetResults(state.run, state.measurements, state.results, ui);
  return false;
}

}  // namespace

bool calibrateImage(CalibrationState& state, Ui& ui) {
  RunGuard guard(state);
  if (guard.refused()) return false;
  // The program folder is this run's from here to its end: another window or
  // script working there waits, and no result mixes files of two runs.
  FolderLock folder;
  if (!holdFolderForRun(state, ui, folder)) return false;
  return runSteps(state, ui);
}

}  // namespace vellumar
