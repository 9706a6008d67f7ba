#include "gaia_run.h"

#include <gtest/gtest.h>

#include "catalogue/gaia_parser.h"
#include "photometry/star_location.h"
#include "run/calibration_steps.h"
#include "run/startup.h"
#include "selection/image_selection.h"

namespace vellumar::testing {

bool calibrateWithGaia(CalibrationState& state, Ui& ui, const GaiaTapServices& services) {
  if (!checkChannelFiles(state.settings, state.images, ui) ||
      !checkChosenFiles(state.settings, state.images, ui) || !checkBitsPerPixel(state.images, ui) ||
      !checkImageSizes(state.settings, state.images, ui))
    return false;
  clearLastResults(state.run, state.measurements, state.results, state.scratch, ui);
  const bool measured =
      downloadGaia(state.run, state.reuse, state.catalogue, state.folders, state.settings, state.plate, ui,
                   services) &&
      loadGaiaData(state.pixels, state.catalogue, state.results, state.scratch, state.folders, state.reuse,
                   ui, imageEpoch(state.images)) &&
      loadChannelPixels(state.reuse, state.pixels, state.folders, state.measuring, state.images, ui) &&
      measureBackground(state.run, state.measurements, state.settings, state.images, state.pixels,
                        state.plate, ui) &&
      getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images, state.pixels,
                                state.plate, ui) &&
      fillStarTable(state.run, state.measurements, state.results, state.settings, state.images, state.pixels,
                    state.catalogue, ui);
  if (measured) releaseUnkeptImageData(state.pixels, state.reuse, ui);
  const bool shown = measured && showCalibration(state.results, state.settings, state.measurements, ui);
  ui.setBusyCursor(false);
  if (!shown) resetResults(state.run, state.measurements, state.results, ui);
  return shown;
}

GaiaWindow::GaiaWindow() {
  state.folders.programFolder = folder.path();
  StartupOptions options;
  options.fetchNotices = false;
  EXPECT_TRUE(startUp(state, ui, options)) << ::testing::PrintToString(ui.messages());
}

void GaiaWindow::choose(const synthetic::SyntheticField& field) {
  ui.queueFiles({field.red.string()});
  askAndChooseRedImages(state.images, state.plate, state.settings, ui);
  ui.queueFiles({field.green.string()});
  askAndChooseGreenImage(state.images, ui);
  ui.queueFiles({field.blue.string()});
  askAndChooseBlueImage(state.images, ui);
  ui.queueFiles({field.wcs.string()});
  askAndChooseWcsFile(state.images, state.plate, ui);
}

}  // namespace vellumar::testing
