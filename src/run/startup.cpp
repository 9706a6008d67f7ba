#include "run/startup.h"

#include <filesystem>
#include <system_error>

#include "core/errors.h"
#include "photometry/star_table.h"
#include "run/catalogue_choice.h"
#include "run/folder_turns.h"
#include "run/notices.h"
#include "run/settings_file.h"

namespace vellumar {

const std::array<const char*, 8> temporaryFileNames = {
    "wcs_temp_vell.FIT", "wcs_flip_vell.FIT", "rFlux_temp_vell.FIT", "gFlux_temp_vell.FIT", "bFlux_temp_vell.FIT",
    "red_temp_Vell.FIT", "green_temp_Vell.FIT", "blue_temp_Vell.FIT",
};

namespace {

// The message notice, then the update notice for this version, from the
// maker's web site. Each fetch is bounded in time and silent on any network
// failure, so an unreachable or silent site only delays the start by that
// bound and shows no panel. An error raised by the message notice reaches
// startUp's report; the update notice swallows its own.
void fetchNotices(NoticeState& notices, const SiteAddresses& addresses, Ui& ui) {
  checkMessageNotice(addresses, ui);
  checkForUpdate(notices, addresses, ui, programVersion);
}

// The names of the channels' scaled temporary copies; the window gives
// Animate its clip itself.
void nameTemporaryCopies(ChosenImages& images) {
  images.tempFileNames = {"", "red_temp_Vell.FIT", "green_temp_Vell.FIT", "blue_temp_Vell.FIT"};
}

void setStartValues(MenuSettings& settings, ReuseKeys& reuse, Ui& ui) {
  reuse.sexFileSet.clear();
  reuse.pixelFileSet.clear();
  settings.ApertureSize = 0;
  settings.GridSize = 10;
  settings.PhotometricMethod = localBackground;
  settings.currentSettings = classicSettings;
  // The Classic family starts with the form's texts, as the first method
  // command would take them: a stored method that names none runs no
  // command, and must not leave the fields empty.
  saveCurrentSettings(settings, ui);
  ui.setText(Control::Label28, "WCS File");
  ui.setEnabled(Control::PhotometryMethod1, true);
}

// An empty star table in the NOMAD layout, no cell selected.
void showEmptyStarTable(RunScratch& scratch, Ui& ui) {
  scratch.workList.clear();
  setStarTableLayout(ui, nomadMode);
  ui.clearSelection(Control::StringGrid1);
  ui.processMessages();
}

// No results, no position captions, the normal cursor.
void clearResultCaptions(RunFlags& run, Measurements& measurements, Results& results, Ui& ui) {
  resetResults(run, measurements, results, ui);
  for (Control c : {Control::Label33, Control::raLabel, Control::decLabel, Control::searLabel}) ui.setText(c, "");
  ui.setBusyCursor(false);
}

// No image chosen yet, so nothing to calibrate; the NOMAD adjustment off.
void forgetChosenImages(ChosenImages& images, Results& results, Ui& ui) {
  ui.setEnabled(Control::Button3, false);
  for (int slot = redIndex; slot <= blueIndex; ++slot) images.imageInfo[slot] = TimageData{};
  results.greenNomadFactor = 1.0f;
  results.blueNomadFactor = 1.0f;
}

// The colour window, the NOMAD button and the star table as a run leaves
// them. The panels' positions (updatePanel and messagePanel at top 84, left
// 123; ftpPanel and progressPanel centred) are the window's own.
void showCalibrationPanels(Ui& ui) {
  ui.processMessages();
  ui.setVisible(Control::bvPanel, true);
  ui.setVisible(Control::gbPanel, true);
  ui.setText(Control::nomadBtn, "Turn NOMAD Adj OFF");
  ui.setEnabled(Control::nomadBtn, true);
  ui.setVisible(Control::nomadBtn, true);
  setStarTableLayout(ui, nomadMode);
}

void showParameters(Ui& ui, const std::vector<std::string>& parameters) {
  for (const std::string& parameter : parameters) ui.showMessage("Running with input param... " + parameter);
}

// What is typed in the magnitude and flux fields belongs to the current
// family and is kept with it; the fields then show that family.
void keepTypedLimits(MenuSettings& settings, Ui& ui) {
  saveCurrentSettings(settings, ui);
  showCurrentSettings(settings, ui);
}

// A temporary copy that cannot be deleted stays behind without a message, as
// a missing one does.
void deleteTemporaryCopies(const WorkFolders& folders) {
  for (const char* name : temporaryFileNames) {
    std::error_code ec;
    std::filesystem::path path = programFile(folders, name);
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) ||
        std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
      std::filesystem::remove(path, ec);
  }
}

void releaseImages(ChosenImages& images, LoadedPixels& pixels, const ReuseKeys& reuse, Ui& ui) {
  for (int channel = redIndex; channel <= blueIndex; ++channel) images.fitsHeaders[channel].reset();
  releaseUnkeptImageData(pixels, reuse, ui);
}

}  // namespace

bool startUp(CalibrationState& state, Ui& ui, const StartupOptions& options) {
  try {
    nameTemporaryCopies(state.images);
    setStartValues(state.settings, state.reuse, ui);
    // A failed read has reported itself; start-up goes on with what it read.
    readIniFile(state.settings, state.addresses, state.measuring, state.catalogue, state.solving,
                state.folders, ui);
    showCurrentSettings(state.settings, ui);
    showEmptyStarTable(state.scratch, ui);
    clearResultCaptions(state.run, state.measurements, state.results, ui);
    forgetChosenImages(state.images, state.results, ui);
    if (options.fetchNotices) {
      if (options.startNoticeFetch) options.startNoticeFetch();
      else
        fetchNotices(state.notices, state.addresses, ui);
    }
    showCalibrationPanels(ui);
    showCatalogueChoice(state.settings, state.catalogue, state.results, ui);
    ui.setVisible(Control::Form1, true);
    showParameters(ui, options.parameters);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in procedure FormCreate.");
    ui.setVisible(Control::Form1, true);
    return false;
  }
}

bool shutDown(MenuSettings& settings, ChosenImages& images, LoadedPixels& pixels, const WorkFolders& folders,
              const ReuseKeys& reuse, const PlateSolving& solving, Ui& ui, bool writeSettings) {
  try {
    keepTypedLimits(settings, ui);
    // The copies and the settings file are shared with any other window
    // working in the program folder: while one of them runs, its copies stay
    // (it deletes them when it closes), and the settings file, replaced in
    // one step, is written all the same.
    FolderLock folder;
    if (holdFolderForClose(folders, ui, folder)) deleteTemporaryCopies(folders);
    // A failed write has reported itself.
    if (writeSettings) updateIniFile(folders, settings, solving, ui);
    folder.unlock();
    releaseImages(images, pixels, reuse, ui);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in procedure FormClose.");
    return false;
  }
}

}  // namespace vellumar

