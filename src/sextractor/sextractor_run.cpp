#include "sextractor/sextractor_run.h"

#include <filesystem>
#include <string>

#include "core/constants.h"
#include "core/errors.h"
#include "fits/pixel_format.h"
#include "sextractor/image_paths.h"
#include "sextractor/process_launch.h"
#include "sextractor/sextractor_setup.h"

namespace vellumar {

namespace {

namespace fs = std::filesystem;

const char* const catalogNames[] = {"", "r.txt", "g.txt", "b.txt"};
const char* const channelWords[] = {"", "Red", "Green", "Blue"};
const Control measurementFields[] = {Control::Form1, Control::Edit1, Control::Edit2, Control::Edit3};
const char* const copyNames[] = {"", "rFlux_temp_vell.FIT", "gFlux_temp_vell.FIT", "bFlux_temp_vell.FIT"};

constexpr const char* couldNotExecuteText = "Could not execute extract.exe (SExtractor)";
constexpr const char* checkPathsText =
    "Check the paths and file names for\n"
    "the Sum, Red, Green and Blue images \n"
    "for spaces and special characters.";

// Works in the program's folder while the runs last and puts the working
// folder and the progress panel back however the runs end.
class RunScope {
 public:
  RunScope(const fs::path& folder, Ui& ui) : previous_(fs::current_path()), ui_(ui) {
    fs::current_path(folder);
  }
  ~RunScope() {
    ui_.setVisible(Control::progressPanel, false);
    std::error_code ec;
    fs::current_path(previous_, ec);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  // The folder the run was started from.
  const fs::path& startFolder() const { return previous_; }

 private:
  fs::path previous_;
  Ui& ui_;
};

// The image path of a file field. A relative path names a file from the
// folder the run started in, not from the program's folder SExtractor works in.
std::string fieldPath(const Ui& ui, Control field, const fs::path& startFolder) {
  std::string path = ui.text(field);
  if (path.empty() || fs::path(path).is_absolute()) return path;
  return (startFolder / path).string();
}

void advanceProgress(Ui& ui, int channel) {
  ui.setPosition(Control::ProgressBar1, ui.position(Control::ProgressBar1) + 1);
  ui.setText(Control::progressLabel, std::string("Running SExtractor on ") + channelWords[channel] + " file");
  ui.processMessages();
}

// One channel's run. False when the launcher could not be started (the
// message is shown).
bool runChannel(CalibrationState& state, Ui& ui, int channel, const std::string& detection,
                bool pixInsightCopies, const fs::path& startFolder, const fs::path& programFolder) {
  std::string measurement = pixInsightCopies
                                ? state.tempFileNames[channel]
                                : usableImagePath(fieldPath(ui, measurementFields[channel], startFolder),
                                                  copyNames[channel], programFolder);
  int exitStatus = 0;
  // The window repaints and takes its clicks while SExtractor works; Cancel
  // is looked at between the runs.
  if (runAndWait(sextractorCommandLine(detection, measurement, catalogNames[channel]), &exitStatus,
                 [&ui] { ui.processMessages(); }) != 0) {
    ui.showMessage(couldNotExecuteText);
    return false;
  }
  // SExtractor writes a header-only catalogue even when it fails (a missing
  // or unreadable image): a catalogue of a failed run must not pass for a
  // result.
  if (exitStatus != 0) {
    std::error_code ec;
    fs::remove(catalogNames[channel], ec);
  }
  ui.processMessages();
  return true;
}

}  // namespace

bool clearSExtractorFiles(Ui& ui) {
  try {
    for (int c = redIndex; c <= blueIndex; ++c) fs::remove(catalogNames[c]);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in procedure clearSExtractorFiles.");
    return false;
  }
}

bool SExtractorFilesOK(Ui& ui) {
  try {
    for (int c = redIndex; c <= blueIndex; ++c) {
      if (!fs::exists(catalogNames[c])) {
        ui.showMessage(std::string("SExtractor failed for the ") + channelWords[c] + " image.");
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in procedure SExtractorFilesOK.");
    return false;
  }
}

void Button4Click(CalibrationState& state) { state.sexCancel = true; }

bool runSExtractor(CalibrationState& state, Ui& ui) {
  state.useSExtractor = true;
  state.sexCancel = false;
  ui.setBusyCursor(true);

  ensureSExtractorSetup(state);
  const fs::path programFolder = fs::absolute(state.programFolder);
  RunScope scope(programFolder, ui);
  if (!clearSExtractorFiles(ui)) {
    ui.setBusyCursor(false);
    return false;
  }

  ui.setText(Control::progressLabel, "");
  ui.setVisible(Control::progressPanel, true);
  ui.setPosition(Control::ProgressBar1, 0);
  advanceProgress(ui, redIndex);

  bool launched = true;
  if (!state.sexCancel) {
    // PixInsight floating-point data is measured on the scaled copies that
    // the run wrote before (copyTimes40k); the detection image stays the Sum
    // file.
    const bool pixInsightCopies = state.fileType == formatFloat32 && isPixInsight(state, ui);
    const fs::path& start = scope.startFolder();
    std::string detection =
        usableImagePath(fieldPath(ui, Control::Edit5, start), "wcs_temp_vell.FIT", programFolder);
    launched = runChannel(state, ui, redIndex, detection, pixInsightCopies, start, programFolder);
    if (launched && !state.sexCancel) {
      advanceProgress(ui, greenIndex);
      launched = runChannel(state, ui, greenIndex, detection, pixInsightCopies, start, programFolder);
    }
    if (launched && !state.sexCancel) {
      advanceProgress(ui, blueIndex);
      if (!state.sexCancel)
        launched = runChannel(state, ui, blueIndex, detection, pixInsightCopies, start, programFolder);
    }
  }

  ui.setVisible(Control::progressPanel, false);
  ui.setBusyCursor(false);
  ui.processMessages();

  if (state.sexCancel) {
    ui.showMessage("SExtractor canceled by user");
    ui.processMessages();
    return false;
  }
  bool result = SExtractorFilesOK(ui);
  if (result) {
    state.sexFileSet = fileSetKey(ui);
  } else {
    ui.showMessage(checkPathsText);
  }
  ui.processMessages();
  return result;
}

}  // namespace vellumar
