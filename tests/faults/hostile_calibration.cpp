#include "hostile_calibration.h"

#include <cstdio>

#include "catalogue/catalogue_download.h"
#include "core/headless_ui.h"
#include "run/calibration_run.h"
#include "run/startup.h"
#include "selection/image_selection.h"
#include "support/fits_writer.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {

namespace {

// The answer of a small generated field around (150, 30), made once.
const std::string& catalogueAnswer() {
  static const std::string answer = [] {
    ScratchFolder folder;
    synthetic::FieldOptions options;
    options.width = 96;
    options.height = 64;
    options.counts = {.solar = 12, .border = 2, .offImage = 2, .offColour = 3, .offMagnitude = 2, .crowded = 2};
    auto field = synthetic::generateField(options, folder.path());
    return readFile(field.answer);
  }();
  return answer;
}

std::string fixed(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

}  // namespace

CalibrationOutcome calibrateOnImage(const std::filesystem::path& programFolder,
                                    const std::filesystem::path& image) {
  const std::string& answer = catalogueAnswer();
  CalibrationState state;
  HeadlessUi ui;
  state.folders.programFolder = programFolder;
  state.folders.shippedFolder = programFolder;
  StartupOptions startup;
  startup.fetchNotices = false;
  startUp(state, ui, startup);
  std::string path = image.string();
  loadWcsImage(state.images, state.plate, state.solving, ui, path);
  loadRedImage(state.images, state.plate, state.solving, state.settings, ui, path);
  loadGreenImage(state.images, ui, path);
  loadBlueImage(state.images, ui, path);
  writeFile(programFolder / "vizier.tsv", answer);
  state.reuse.lastDownloadKey = downloadKey(state.catalogue, ui);
  state.reuse.answerFile = fileIdentity(programFolder / "vizier.tsv");

  CalibrationOutcome outcome;
  outcome.calibrateEnabled = ui.enabled(Control::Button3);
  if (outcome.calibrateEnabled) outcome.calibrated = calibrateImage(state, ui);
  shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui, false);
  outcome.messages = ui.messages();
  return outcome;
}

std::vector<std::string> plateSolutionCards(double crpix1, double crpix2) {
  return {card("CTYPE1", "'RA---TAN'"), card("CTYPE2", "'DEC--TAN'"), card("CRVAL1", "150.0"),
          card("CRVAL2", "30.0"),       card("CRPIX1", fixed(crpix1)), card("CRPIX2", fixed(crpix2)),
          card("CDELT1", "-3.333333E-4"), card("CDELT2", "3.333333E-4"), card("CROTA1", "0.0"),
          card("CROTA2", "0.0")};
}

}  // namespace vellumar::testing
