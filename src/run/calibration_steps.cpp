#include "run/calibration_steps.h"

#include <filesystem>
#include <string>

#include "calibration/colour_factors.h"
#include "catalogue/nomad_parser.h"
#include "core/common_messages.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_lines.h"
#include "fits/pixel_format.h"
#include "fits/pixel_loading.h"
#include "photometry/background.h"
#include "photometry/star_table.h"
#include "selection/image_selection.h"
#include "sextractor/sextractor_catalog.h"
#include "sextractor/sextractor_run.h"

namespace vellumar {

namespace {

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

// Lines 0 to 10 of a SExtractor catalogue are its header.
constexpr size_t catalogueHeaderLines = 11;

}  // namespace

bool checkBitsPerPixel(CalibrationState& state, Ui& ui) {
  if (state.fileTypes[greenIndex] == state.fileTypes[redIndex] &&
      state.fileTypes[blueIndex] == state.fileTypes[redIndex]) {
    return true;
  }
  ui.showMessage("Bits/Pixel does not match in the three RGB files. ");
  return false;
}

bool sextractorMethodChosen(const CalibrationState& state) {
  return state.calibrationMethod == 2 || state.calibrationMethod == 3;
}

bool prepareAndRunSExtractor(CalibrationState& state, Ui& ui) {
  // SExtractor measures PixInsight's 32-bit floating-point data through
  // copies scaled to the 16-bit range; PixInsight's 32-bit integer data it
  // cannot take.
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

void readSExtractorCatalogues(CalibrationState& state, Ui& ui) {
  WorkingFolderChange folder(state.programFolder);
  state.workList.clear();
  const char* files[] = {"", "r.txt", "g.txt", "b.txt"};
  for (int c = redIndex; c <= blueIndex; ++c) {
    state.sexStars[c].clear();
    readTextLines(state.programFolder / files[c], state.workList);
    if (state.workList.size() < catalogueHeaderLines) {
      throw OperationError(std::string("The SExtractor catalogue ") + files[c] + " holds " +
                           std::to_string(state.workList.size()) +
                           " lines, fewer than its 11 header lines");
    }
    state.sexStars[c].resize(state.workList.size() - catalogueHeaderLines);
    readSExtractorCatalog(state, ui, c);
    sortRGBData(state.sexStars[c]);
    state.workList.clear();
  }
  folder.restore();
}

void clearLastResults(CalibrationState& state, Ui& ui) {
  showFileNameEnds(ui);
  resetResults(state, ui);
  state.workList.clear();
  // The SExtractor runs before this may have shown the normal cursor.
  ui.setBusyCursor(true);
  ui.setEnabled(Control::Button8, false);
}

bool readCatalogueStars(CalibrationState& state, Ui& ui) {
  bool parsed = loadAladinData(state, ui);
  // The answer's lines are the largest thing in memory before the pixels.
  state.workList.clear();
  return parsed;
}

bool loadChannelPixels(CalibrationState& state, Ui& ui) {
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

bool measureBackground(CalibrationState& state, Ui& ui) {
  if (state.PhotometricMethod != localBackground) return true;
  // A grid that could not be laid out has reported itself; the levels then
  // fail on the grid's absence and end the run.
  createGrids(state, ui);
  return getBackGroundLevel(state, ui);
}

bool fillStarTable(CalibrationState& state, Ui& ui) {
  if (sextractorMethodChosen(state)) {
    if (SExtractorFillGrid(state, ui)) return true;
  } else if (fillGrid(state, ui, state.ApertureSize) || state.pixelReadError) {
    return true;
  }
  showNoUsefulStars(ui);
  return false;
}

bool showCalibration(CalibrationState& state, Ui& ui) {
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
}

}  // namespace vellumar
