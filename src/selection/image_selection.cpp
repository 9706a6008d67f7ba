#include "selection/image_selection.h"

#include "astrometry/field_position.h"
#include "astrometry/wcs_transforms.h"
#include "core/constants.h"
#include "core/errors.h"
#include "fits/fits_header.h"
#include "fits/pixel_format.h"

namespace vellumar {

namespace {

const char* const redFileModeText = "Using Red File";

const char* const pixInsightQuestion =
    "This appears to be PixInsight data.\n"
    "For for information click... "
    "\n"
    "Help | Using PixInsight Data. "
    "\n\n"
    "Do you want to flip the data vertically?";

std::vector<std::string> askForFits(Ui& ui, const char* title, bool multipleSelection) {
  return ui.askForFiles(FileDialogRequest{title, fitsImageFilter, multipleSelection});
}

void chooseFile(CalibrationState& state, Ui& ui, int slot, Control field, const std::string& path) {
  ui.setText(field, path);
  state.imageInfo[slot].fileName = path;
}

void rejectFile(CalibrationState& state, Ui& ui, int slot, Control field) {
  ui.setText(field, "");
  state.imageInfo[slot].fileName.clear();
}

// The common part of the green and blue choices from the red field: header
// and pixel format; a rejected file empties its field.
void loadColourImage(CalibrationState& state, Ui& ui, int slot, Control field, const std::string& path,
                     const char* headerFailure) {
  chooseFile(state, ui, slot, field, path);
  if (!loadFitsHeader(state, ui, slot)) {
    ui.showMessage(headerFailure);
    rejectFile(state, ui, slot, field);
    return;
  }
  state.fileTypes[slot] = getTypeofFile(state, ui, slot);
  if (state.fileTypes[slot] == formatUnsupported) {
    showUnsupportedFormatMessage(ui);
    rejectFile(state, ui, slot, field);
  }
}

}  // namespace

bool usingRedFile(const CalibrationState& state, const Ui& ui) {
  return state.calibrationMethod == 1 && ui.text(Control::Edit5) == redFileModeText;
}

void showFileNameEnds(Ui& ui) {
  for (Control field : {Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5}) ui.moveCaretToEnd(field);
}

void showUnsupportedFormatMessage(Ui& ui) {
  ui.showMessage(
      "Vellumar can only use FITS\n16-bit signed\n"
      "16-bit unsigned or\n"
      "32-bit float or\n"
      "32-bit integer files");
}

bool loadRedImage(CalibrationState& state, Ui& ui, const std::string& path) {
  try {
    chooseFile(state, ui, redIndex, Control::Edit1, path);
    ui.setBusyCursor(true);
    const bool accepted = [&] {
      if (!loadFitsHeader(state, ui, redIndex)) {
        ui.showMessage("function loadFitsheader failed the RED image.");
        return false;
      }
      state.fileType = getTypeofFile(state, ui, redIndex);
      state.fileTypes[redIndex] = state.fileType;
      if (state.fileType == formatUnsupported) {
        showUnsupportedFormatMessage(ui);
        return false;
      }
      if (usingRedFile(state, ui)) {
        if (!loadWCS_KeyWords(state, ui, redIndex)) {
          ui.showMessage("function loadWCS_KeyWords failed for RED image.");
          return false;
        }
        if (!getCenterOfImage(state, ui, redIndex)) {
          ui.showMessage("function getCenterOfImage failed.");
          return false;
        }
        if (!getSearchRadius(state, ui, redIndex)) return false;
      }
      return true;
    }();
    if (!accepted) rejectFile(state, ui, redIndex, Control::Edit1);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadRedImage.");
    return false;
  }
}

bool loadGreenImage(CalibrationState& state, Ui& ui, const std::string& path) {
  try {
    loadColourImage(state, ui, greenIndex, Control::Edit2, path,
                    "function loadFitsheader failed for GREEN image.");
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadGreenImage.");
    return false;
  }
}

bool loadBlueImage(CalibrationState& state, Ui& ui, const std::string& path) {
  try {
    loadColourImage(state, ui, blueIndex, Control::Edit3, path,
                    "function loadFitsheader failed for BLUE image.");
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadBlueImage.");
    return false;
  }
}

void Edit1DblClick(CalibrationState& state, Ui& ui) {
  try {
    const std::vector<std::string> paths = askForFits(ui, "Select Red or R,G & B FITS Image(s)", true);
    if (paths.size() == 1) {
      loadRedImage(state, ui, paths.front());
    } else {
      for (const std::string& path : paths) {
        switch (filterColor(ui, path)) {
          case redIndex:
            loadRedImage(state, ui, path);
            break;
          case greenIndex:
            loadGreenImage(state, ui, path);
            break;
          case blueIndex:
            loadBlueImage(state, ui, path);
            break;
          default:
            break;  // no colour named: not one of the three
        }
      }
    }
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  } catch (const std::exception& e) {
    ui.setBusyCursor(false);
    reportError(ui, e, "... in procedure Edit1DblClick.");
  }
}

void Edit2DblClick(CalibrationState& state, Ui& ui) {
  try {
    const std::vector<std::string> paths = askForFits(ui, "Select Green FITS Image", false);
    if (paths.size() == 1) {
      chooseFile(state, ui, greenIndex, Control::Edit2, paths.front());
      if (!loadFitsHeader(state, ui, greenIndex)) ui.showMessage("function loadFitsheader failed.");
      state.fileTypes[greenIndex] = getTypeofFile(state, ui, greenIndex);
      if (state.fileTypes[greenIndex] == formatUnsupported) showUnsupportedFormatMessage(ui);
    }
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  } catch (const std::exception& e) {
    ui.setBusyCursor(false);
    reportError(ui, e, "... in procedure Edit2DblClick.");
  }
}

void Edit3DblClick(CalibrationState& state, Ui& ui) {
  try {
    const std::vector<std::string> paths = askForFits(ui, "Select Blue FITS Image", false);
    if (paths.size() == 1) {
      chooseFile(state, ui, blueIndex, Control::Edit3, paths.front());
      ui.setBusyCursor(true);
      if (!loadFitsHeader(state, ui, blueIndex)) {
        ui.showMessage("function loadFitsheader failed.");
      } else {
        state.fileTypes[blueIndex] = getTypeofFile(state, ui, blueIndex);
        if (state.fileTypes[blueIndex] == formatUnsupported) showUnsupportedFormatMessage(ui);
      }
    }
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  } catch (const std::exception& e) {
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
    reportError(ui, e, "... in procedure Edit3DblClick.");
  }
}

bool loadWcsImage(CalibrationState& state, Ui& ui, const std::string& path) {
  try {
    for (Control label : {Control::raLabel, Control::decLabel, Control::searLabel, Control::deadZone}) {
      ui.setText(label, "");
    }
    ui.setEnabled(Control::Button7, false);
    ui.setEnabled(Control::nomadBtn, false);

    chooseFile(state, ui, wcsIndex, Control::Edit5, path);
    ui.setBusyCursor(true);
    const bool accepted = [&] {
      if (!loadFitsHeader(state, ui, wcsIndex)) {
        ui.showMessage("function loadFitsheader failed the WCS image.");
        return false;
      }
      state.wcsFileType = getTypeofFile(state, ui, wcsIndex);
      if (state.wcsFileType == formatUnsupported) {
        showUnsupportedFormatMessage(ui);
        return false;
      }
      if (!loadWCS_KeyWords(state, ui, wcsIndex)) {
        ui.showMessage("Function loadWCS_KeyWords failed for the " + ui.text(Control::Label28) +
                       ".\nDid you plate solve the image?");
        return false;
      }
      if (!getCenterOfImage(state, ui, wcsIndex)) {
        ui.showMessage("function getCenterOfImage failed.");
        return false;
      }
      return getSearchRadius(state, ui, wcsIndex);
    }();
    if (accepted) {
      ui.setEnabled(Control::Button3, true);
    } else {
      rejectFile(state, ui, wcsIndex, Control::Edit5);
      Edit5Change(ui);
      ui.setEnabled(Control::Button3, false);
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadRedImage.");
    return false;
  }
}

void Edit5DblClick(CalibrationState& state, Ui& ui) {
  try {
    ui.setChecked(Control::flipForPixInsight, false);
    ui.setChecked(Control::forcePixInsight, false);
    const std::vector<std::string> paths = askForFits(ui, "Select FITS file with WCS data", false);
    if (paths.size() == 1 && loadWcsImage(state, ui, paths.front()) && isPixInsight(state, ui)) {
      ui.setChecked(Control::flipForPixInsight, ui.askYesNo(pixInsightQuestion));
    }
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  } catch (const std::exception& e) {
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
    reportError(ui, e, "... in procedure Edit5DblClick.");
  }
}

void Edit5Change(Ui& ui) {
  if (ui.text(Control::Edit5).empty()) ui.setEnabled(Control::Button3, false);
}

}  // namespace vellumar
