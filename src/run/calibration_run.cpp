#include "run/calibration_run.h"

#include <exception>

#include "core/busy_cursor.h"
#include "core/errors.h"
#include "photometry/star_location.h"
#include "run/calibration_steps.h"
#include "run/plate_fit.h"
#include "selection/image_selection.h"
#include "run/folder_turns.h"
#include "sextractor/channel_preload.h"
#include "sextractor/sextractor_run.h"

namespace vellumar {

namespace {

// Keeps a second run from starting while this one lets window messages run.
class RunGuard {
 public:
  explicit RunGuard(RunFlags& run) : run_(run), owner_(!run.runInProgress) {
    if (owner_) run_.runInProgress = true;
  }
  ~RunGuard() {
    if (owner_) run_.runInProgress = false;
  }
  bool refused() const { return !owner_; }

 private:
  RunFlags& run_;
  bool owner_;
};

// The steps from the previous result cleared to the new one shown, with the
// stars of `chosen`. False at the first step that fails; an error raised
// propagates.
bool measureAndShow(CalibrationState& state, Ui& ui, PhotometryCatalogue chosen) {
  if (!downloadCatalogue(state.run, state.reuse, state.catalogue, state.folders, state.settings,
                         state.addresses, state.plate, ui, chosen) ||
      !readCatalogueStars(state.pixels, state.catalogue, state.results, state.scratch, state.folders,
                          state.reuse, state.images, ui, chosen))
    return false;
  // Both methods load the pixels: the saturation levels and each star's
  // test against them need them.
  if (!loadChannelPixels(state.reuse, state.pixels, state.folders, state.measuring, state.images, ui))
    return false;
  if (sextractorMethodInForce(state.settings)) {
    readSExtractorCatalogues(state.measurements, state.scratch, state.folders, state.settings, state.reuse);
  } else if (!measureBackground(state.run, state.measurements, state.settings, state.images, state.pixels,
                                state.plate, ui)) {
    return false;
  }
  if (!getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images, state.pixels,
                                 state.plate, ui))
    return false;
  checkPlateFit(state.results, state.images, state.pixels, state.catalogue, ui);
  if (!fillStarTable(state.run, state.measurements, state.results, state.settings, state.images, state.pixels,
                     state.catalogue, ui))
    return false;
  releaseUnkeptImageData(state.pixels, state.reuse, ui);
  return showCalibration(state.results, state.settings, state.catalogue, state.measurements, ui);
}

// A run that fails before its work begins (the checks, the SExtractor
// runs) leaves the previous result as it was, whole; one that fails once
// the previous result is cleared shows none, whatever a step wrote before
// it failed (some rows of the table, the method's name): no command may act
// on a part of a result.
bool runSteps(CalibrationState& state, Ui& ui) {
  if (!checkChannelFiles(state.settings, state.images, ui) ||
      !checkChosenFiles(state.settings, state.images, ui) || !checkBitsPerPixel(state.images, ui) ||
      !checkImageSizes(state.settings, state.images, ui))
    return false;
  BusyCursor cursor(ui);
  // The catalogue is taken once: the window runs during the download, and
  // the answer read must be the one downloaded.
  const PhotometryCatalogue catalogue = state.settings.catalogue;
  bool cleared = false;
  try {
    // The method is asked for at each branch: the window runs during the
    // download, and the run follows the menu as it stands at that point.
    if (sextractorMethodInForce(state.settings) &&
        !prepareAndRunSExtractor(state.run, state.reuse, state.pixels, state.folders, state.settings,
                                 state.measuring, state.images, ui))
      return false;
    clearLastResults(state.run, state.measurements, state.results, state.scratch, ui);
    cleared = true;
    if (measureAndShow(state, ui, catalogue)) return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function Button3Click.");
  }
  if (cleared) resetResults(state.run, state.measurements, state.results, ui);
  // A load the SExtractor runs started and the run did not take.
  dropChannelPreload(state.pixels);
  return false;
}

}  // namespace

bool calibrateImage(CalibrationState& state, Ui& ui) {
  RunGuard guard(state.run);
  if (guard.refused()) return false;
  // The program folder is this run's from here to its end: another window or
  // script working there waits, and no result mixes files of two runs.
  FolderLock folder;
  if (!holdFolderForRun(state.run, state.folders, ui, folder)) return false;
  return runSteps(state, ui);
}

}  // namespace vellumar
