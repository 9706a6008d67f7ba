#include "run/calibration_run.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "calibration/colour_factors.h"
#include "catalogue/catalogue_download.h"
#include "catalogue/nomad_parser.h"
#include "core/common_messages.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "fits/pixel_format.h"
#include "fits/pixel_loading.h"
#include "photometry/background.h"
#include "photometry/star_location.h"
#include "photometry/star_table.h"
#include "sextractor/sextractor_catalog.h"
#include "sextractor/sextractor_run.h"

namespace vellumar {

namespace {

// Keeps a second run from starting while this one lets window messages run.
class RunGuard {
 public:
  explicit RunGuard(CalibrationState& state) : state_(state), owner_(!state.runInProgress) {
    if (owner_) state_.runInProgress = true;
  }
  ~RunGuard() {
    if (owner_) state_.runInProgress = false;
  }
  bool refused() const { return !owner_; }

 private:
  CalibrationState& state_;
  bool owner_;
};

// Restores the normal cursor when the run ends, on every path.
class BusyCursor {
 public:
  explicit BusyCursor(Ui& ui) : ui_(ui) { ui_.setBusyCursor(true); }
  ~BusyCursor() { ui_.setBusyCursor(false); }
  void again() { ui_.setBusyCursor(true); }

 private:
  Ui& ui_;
};

// Restores the working folder when the catalogues have been read. An error
// while reading leaves the program's folder as the working folder.
class WorkingFolderChange {
 public:
  explicit WorkingFolderChange(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  void restore() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// The lines of a text file, with CR LF, LF or CR line ends.
std::vector<std::string> readLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throwCannotOpen(path, errno);
  std::vector<std::string> lines;
  std::string line;
  char c;
  bool pending = false;
  while (in.get(c)) {
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      pending = false;
      if (c == '\r' && in.peek() == '\n') in.get(c);
    } else {
      line += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(line);
  return lines;
}

bool sextractorMethodChosen(const CalibrationState& state) {
  return state.calibrationMethod == 2 || state.calibrationMethod == 3;
}

// Steps 3.2 and 3.3: the PixInsight treatment of 32-bit data, then the
// SExtractor runs.
bool prepareAndRunSExtractor(CalibrationState& state, Ui& ui) {
  if (state.fileType == formatFloat32) {
    if (isPixInsight(state, ui) && !copyTimes40k(state, ui)) return false;
  } else if (state.fileType == formatInteger32) {
    if (isPixInsight(state, ui)) {
      showPixInsightIntegerMessage(ui);
      return false;
    }
  }
  return runSExtractor(state, ui);
}

// Step 7 for the SExtractor methods: the three catalogues into sexStars.
void readSExtractorCatalogues(CalibrationState& state, Ui& ui) {
  WorkingFolderChange folder(state.programFolder);
  state.workList.clear();
  const char* files[] = {"", "r.txt", "g.txt", "b.txt"};
  for (int c = redIndex; c <= blueIndex; ++c) {
    state.sexStars[c].clear();
    state.workList = readLines(state.programFolder / files[c]);
    if (state.workList.size() < 11) {
      throw OperationError(std::string("The SExtractor catalogue ") + files[c] + " holds " +
                           std::to_string(state.workList.size()) +
                           " lines, fewer than its 11 header lines");
    }
    state.sexStars[c].resize(state.workList.size() - 11);
    readSExtractorCatalog(state, ui, c);
    sortRGBData(state.sexStars[c]);
    state.workList.clear();
  }
  folder.restore();
}

bool loadPixels(CalibrationState& state, Ui& ui) {
  switch (state.fileType) {
    case formatUnsigned16: return loadAllImageData(state, ui);
    case formatFloat32: return loadAllImageDataFloat32(state, ui);
    case formatInteger32: return loadAllImageDataInt32(state, ui);
    case formatSigned16: return loadAllImageDataFloat16(state, ui);
    default:
      // Image selection accepts only the four formats; anything else has no loader.
      return false;
  }
}

bool runSteps(CalibrationState& state, Ui& ui) {
  if (!checkBitsPerPixel(state, ui)) return false;
  BusyCursor cursor(ui);
  try {
    if (sextractorMethodChosen(state) && fileSetKey(ui) != state.sexFileSet) {
      if (!prepareAndRunSExtractor(state, ui)) return false;
    }

    showFileNameEnds(ui);
    resetResults(state, ui);
    state.workList.clear();
    cursor.again();
    ui.setEnabled(Control::Button8, false);

    if (!downloadVizier(state, ui)) return false;
    bool parsed = loadAladinData(state, ui);
    state.workList.clear();
    if (!parsed) return false;

    if (!sextractorMethodChosen(state)) {
      if (!loadPixels(state, ui)) return false;
      if (state.PhotometricMethod == localBackground) {
        createGrids(state, ui);
        if (!getBackGroundLevel(state, ui)) return false;
      }
    } else {
      readSExtractorCatalogues(state, ui);
    }

    if (!getCCDsoftXYstarLocations(state, ui)) return false;

    if (sextractorMethodChosen(state)) {
      if (!SExtractorFillGrid(state, ui)) {
        showNoUsefulStars(ui);
        return false;
      }
    } else if (!fillGrid(state, ui, state.ApertureSize)) {
      if (!state.pixelReadError) {
        showNoUsefulStars(ui);
        return false;
      }
    }

    releaseUnkeptImageData(state, ui);

    if (!computeCalibration(state, ui)) {
      ui.showMessage("Calibration calculation failed");
      return false;
    }

    ui.setBusyCursor(false);
    showMethodName(state, ui);
    ui.setText(Control::starsUsed,
               std::string(trimBlanks(formatInteger(state.starsUsedCount, 3))) + " star(s) used.");
    ui.setEnabled(Control::Button7, state.starsUsedCount > 1);
    ui.setEnabled(Control::nomadBtn, true);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function Button3Click.");
    return false;
  }
}

}  // namespace

bool checkBitsPerPixel(CalibrationState& state, Ui& ui) {
  if (state.fileTypes[greenIndex] == state.fileTypes[redIndex] &&
      state.fileTypes[blueIndex] == state.fileTypes[redIndex]) {
    return true;
  }
  ui.showMessage("Bits/Pixel does not match in the three RGB files. ");
  return false;
}

void showFileNameEnds(Ui& ui) {
  for (Control c : {Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5}) ui.moveCaretToEnd(c);
}

bool Button3Click(CalibrationState& state, Ui& ui) {
  RunGuard guard(state);
  if (guard.refused()) return false;
  bool result = runSteps(state, ui);
  // Each SExtractor run sets useSExtractor, so fresh catalogues are read with
  // the strict criteria and SExtractor's pixel convention. Afterwards the flag
  // goes back to what the chosen method says, so that "SExtractor Relaxed"
  // reads re-used catalogues with its relaxed criteria.
  if (sextractorMethodChosen(state)) state.useSExtractor = state.calibrationMethod == 2;
  return result;
}

}  // namespace vellumar
