#include "selection/image_selection.h"

#include "astrometry/field_position.h"
#include "astrometry/wcs_transforms.h"
#include "core/constants.h"
#include "core/control_defaults.h"
#include "core/errors.h"
#include "fits/fits_header.h"
#include "fits/header_cards.h"
#include "fits/image_layout.h"
#include "fits/pixel_format.h"
#include "selection/solve_question.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stdexcept>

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
  return ui.askForFiles(FileDialogRequest{title, fitsImageFilter, multipleSelection, FileDialogRequest::Kind::open, ""});
}

void chooseFile(CalibrationState& state, Ui& ui, int slot, Control field, const std::string& path) {
  ui.setText(field, path);
  state.images.imageInfo[slot].fileName = path;
}

void rejectFile(CalibrationState& state, Ui& ui, int slot, Control field) {
  ui.setText(field, "");
  state.images.imageInfo[slot].fileName.clear();
  state.images.imageLayouts[slot] = ImageLayout{};
}

const Control colourFields[] = {Control::Edit5, Control::Edit1, Control::Edit2, Control::Edit3};

// The form of a chosen colour image; false after a message when it holds no
// image Vellumar can measure (no pixels, or a shape that is no image).
bool colourImageForm(CalibrationState& state, Ui& ui, int slot, ImageForm& form) {
  std::string problem;
  form = readImageForm(state.images, slot, problem);
  if (form == ImageForm::unusable) {
    ui.showMessage(problem);
    return false;
  }
  if (form == ImageForm::noPixels) {
    ui.showMessage("The file \"" + state.images.imageInfo[slot].fileName +
                   "\" holds no image, only a header (NAXIS = 0). A plate solution without pixels belongs in the " +
                   ui.text(Control::Label28) + " field.");
    return false;
  }
  return true;
}

// A colour slot takes one plane of the colour image chosen for `source`:
// the same file, header, format and layout, and a field that shows the file
// and the plane.
void takePlane(CalibrationState& state, Ui& ui, int source, int slot, int plane) {
  const std::string path = state.images.imageInfo[source].fileName;
  state.images.imageInfo[slot].fileName = path;
  state.images.imageInfo[slot].bzero = state.images.imageInfo[source].bzero;
  state.images.fitsHeaders[slot] = state.images.fitsHeaders[source];
  state.images.fileTypes[slot] = state.images.fileTypes[source];
  state.images.imageLayouts[slot] = state.images.imageLayouts[source];
  state.images.imageLayouts[slot].plane = plane;
  ui.setText(colourFields[slot], planeFieldText(path, plane, state.images.imageLayouts[slot].planes));
}

// The common part of the green and blue choices from the red field: header,
// form and pixel format; a colour image gives its plane of this colour; a
// rejected file empties its field.
void loadColourImage(CalibrationState& state, Ui& ui, int slot, Control field, const std::string& path,
                     const char* headerFailure) {
  chooseFile(state, ui, slot, field, path);
  if (!loadFitsHeader(state.images, ui, slot)) {
    ui.showMessage(headerFailure);
    rejectFile(state, ui, slot, field);
    return;
  }
  ImageForm form;
  if (!colourImageForm(state, ui, slot, form)) {
    rejectFile(state, ui, slot, field);
    return;
  }
  state.images.fileTypes[slot] = getTypeofFile(state.images, ui, slot);
  if (state.images.fileTypes[slot] == formatUnsupported) {
    showUnsupportedFormatMessage(ui);
    rejectFile(state, ui, slot, field);
    return;
  }
  if (form == ImageForm::colourImage) takePlane(state, ui, slot, slot, slot);
}

// The Green and Blue double-click choices: a file of another form than an
// image is refused with its message and, like a file of an unknown format,
// stays in the field with format code 0; a colour image gives the plane of
// the field's colour.
void chooseColourField(CalibrationState& state, Ui& ui, int slot, bool testFormatAfterFailedHeader) {
  const bool headerRead = loadFitsHeader(state.images, ui, slot);
  if (!headerRead) {
    ui.showMessage("function loadFitsheader failed.");
    if (!testFormatAfterFailedHeader) return;
  }
  ImageForm form = ImageForm::image;
  if (headerRead && !colourImageForm(state, ui, slot, form)) {
    state.images.fileTypes[slot] = formatUnsupported;
    state.images.imageLayouts[slot] = ImageLayout{};
    return;
  }
  state.images.fileTypes[slot] = getTypeofFile(state.images, ui, slot);
  if (state.images.fileTypes[slot] == formatUnsupported) {
    showUnsupportedFormatMessage(ui);
    return;
  }
  if (form == ImageForm::colourImage) takePlane(state, ui, slot, slot, slot);
}

// No plate-solved image chosen: the WCS field shows nothing or its prompt.
bool wcsFieldEmpty(const CalibrationState& state, const Ui& ui) {
  const std::string text = ui.text(Control::Edit5);
  return state.images.imageInfo[wcsIndex].fileName.empty() &&
         (text.empty() || text == controlDefault(Control::Edit5).text);
}

// The WCS field waits for the red image's size (a header-only plate
// solution without IMAGEW/IMAGEH), or takes it again from a new red image:
// the position and the search radius follow now.
void completePlateSolution(CalibrationState& state, Ui& ui) {
  if (!state.plate.plateSizeFromRed || state.images.imageInfo[wcsIndex].fileName.empty() ||
      usingRedFile(state, ui))
    return;
  if (!loadWCS_KeyWords(state, ui, wcsIndex)) return;
  const bool placed = getCenterOfImage(state, ui, wcsIndex) && getSearchRadius(state, ui, wcsIndex);
  ui.setEnabled(Control::Button3, placed);
}

}  // namespace

std::string planeFieldText(const std::string& path, int plane, int planes) {
  return path + " [plane " + std::to_string(plane) + " of " + std::to_string(planes) + "]";
}

bool usingRedFile(const CalibrationState& state, const Ui& ui) {
  return state.settings.calibrationMethod == 1 && ui.text(Control::Edit5) == redFileModeText;
}

void showFileNameEnds(Ui& ui) {
  for (Control field : {Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5}) ui.moveCaretToEnd(field);
}

void showUnsupportedFormatMessage(Ui& ui) {
  ui.showMessage(
      "Vellumar can only use FITS\n8-bit unsigned\n"
      "16-bit signed or unsigned\n"
      "32-bit or 64-bit integer or\n"
      "32-bit or 64-bit float files");
}

bool loadRedImage(CalibrationState& state, Ui& ui, const std::string& path) {
  try {
    chooseFile(state, ui, redIndex, Control::Edit1, path);
    ui.setBusyCursor(true);
    ImageForm form = ImageForm::image;
    const bool accepted = [&] {
      if (!loadFitsHeader(state.images, ui, redIndex)) {
        ui.showMessage("function loadFitsheader failed the RED image.");
        return false;
      }
      if (!colourImageForm(state, ui, redIndex, form)) return false;
      state.images.fileType = getTypeofFile(state.images, ui, redIndex);
      state.images.fileTypes[redIndex] = state.images.fileType;
      if (state.images.fileType == formatUnsupported) {
        showUnsupportedFormatMessage(ui);
        return false;
      }
      // A colour image gives all three channels: its planes 2 and 3 go to
      // the green and blue fields.
      if (form == ImageForm::colourImage) {
        takePlane(state, ui, redIndex, greenIndex, 2);
        takePlane(state, ui, redIndex, blueIndex, 3);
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
    if (!accepted) {
      rejectFile(state, ui, redIndex, Control::Edit1);
      return true;
    }
    // A colour image that carries a plate solution fills an empty WCS field,
    // as if it had been chosen there; a plate solution that takes the red
    // image's size takes this one's.
    if (form == ImageForm::colourImage && wcsFieldEmpty(state, ui) &&
        holdsPlateSolutionKeywords(*state.images.fitsHeaders[redIndex])) {
      loadWcsImage(state, ui, path);
    } else {
      completePlateSolution(state, ui);
      if (form == ImageForm::colourImage) askToSolvePlate(state.solving, state.images, ui, redIndex);
    }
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

namespace {

// The choices of the four fields, whether the dialog or the user's typing
// gave the path(s): the same checks and messages either way.

void chooseRedFiles(CalibrationState& state, Ui& ui, const std::vector<std::string>& paths) {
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
}

// A rejected green image stays in its field.
void chooseGreenFile(CalibrationState& state, Ui& ui, const std::string& path) {
  chooseFile(state, ui, greenIndex, Control::Edit2, path);
  chooseColourField(state, ui, greenIndex, true);
}

// As the green one, but an unread header leaves the format untested.
void chooseBlueFile(CalibrationState& state, Ui& ui, const std::string& path) {
  chooseFile(state, ui, blueIndex, Control::Edit3, path);
  ui.setBusyCursor(true);
  chooseColourField(state, ui, blueIndex, false);
}

void chooseWcsFile(CalibrationState& state, Ui& ui, const std::string& path) {
  if (loadWcsImage(state, ui, path) && isPixInsight(state.images, ui))
    ui.setChecked(Control::flipForPixInsight, ui.askYesNo(pixInsightQuestion));
}

void clearPixInsightChecks(Ui& ui) {
  ui.setChecked(Control::flipForPixInsight, false);
  ui.setChecked(Control::forcePixInsight, false);
}

// Runs one field's command; an unexpected error is reported with the
// command's suffix after the normal cursor (and, where `showEnds`, the
// fields' ends) are back.
template <class Command>
void runFieldCommand(Ui& ui, const std::string& suffix, bool showEnds, Command&& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ui.setBusyCursor(false);
    if (showEnds) showFileNameEnds(ui);
    reportError(ui, e, suffix);
  }
}

}  // namespace

void askAndChooseRedImages(CalibrationState& state, Ui& ui) {
  runFieldCommand(ui, "... in procedure Edit1DblClick.", false, [&] {
    chooseRedFiles(state, ui, askForFits(ui, "Select Red or R,G & B FITS Image(s)", true));
  });
}

void askAndChooseGreenImage(CalibrationState& state, Ui& ui) {
  runFieldCommand(ui, "... in procedure Edit2DblClick.", false, [&] {
    const std::vector<std::string> paths = askForFits(ui, "Select Green FITS Image", false);
    if (paths.size() == 1) chooseGreenFile(state, ui, paths.front());
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  });
}

void askAndChooseBlueImage(CalibrationState& state, Ui& ui) {
  runFieldCommand(ui, "... in procedure Edit3DblClick.", true, [&] {
    const std::vector<std::string> paths = askForFits(ui, "Select Blue FITS Image", false);
    if (paths.size() == 1) chooseBlueFile(state, ui, paths.front());
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  });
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
    bool waiting = false;
    const bool accepted = [&] {
      if (!loadFitsHeader(state.images, ui, wcsIndex)) {
        ui.showMessage("function loadFitsheader failed the WCS image.");
        return false;
      }
      std::string problem;
      const ImageForm form = readImageForm(state.images, wcsIndex, problem);
      if (form == ImageForm::unusable) {
        ui.showMessage(problem);
        return false;
      }
      // A plate solution without pixels (a ".wcs" file) has no format to test.
      const bool headerOnly = form == ImageForm::noPixels;
      state.images.wcsFileType = headerOnly ? formatUnsupported : getTypeofFile(state.images, ui, wcsIndex);
      if (!headerOnly && state.images.wcsFileType == formatUnsupported) {
        showUnsupportedFormatMessage(ui);
        return false;
      }
      if (!loadWCS_KeyWords(state, ui, wcsIndex)) {
        ui.showMessage("Function loadWCS_KeyWords failed for the " + ui.text(Control::Label28) +
                       ".\nDid you plate solve the image?");
        if (!headerOnly) askToSolvePlate(state.solving, state.images, ui, wcsIndex);
        return false;
      }
      int32_t width = 0;
      int32_t height = 0;
      if (headerOnly && !plateImageSize(state, ui, wcsIndex, width, height)) {
        // Kept: the red image, once chosen, gives the size.
        ui.showMessage("The plate solution in \"" + path +
                       "\" holds no image size (IMAGEW, IMAGEH). It takes the size of the red image: once that "
                       "is chosen, the position and the search radius follow.");
        waiting = true;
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
    } else if (waiting) {
      ui.setEnabled(Control::Button3, false);
    } else {
      rejectFile(state, ui, wcsIndex, Control::Edit5);
      disableCalibrateIfNoWcs(ui);
      ui.setEnabled(Control::Button3, false);
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadRedImage.");
    return false;
  }
}

void askAndChooseWcsFile(CalibrationState& state, Ui& ui) {
  runFieldCommand(ui, "... in procedure Edit5DblClick.", true, [&] {
    clearPixInsightChecks(ui);
    const std::vector<std::string> paths = askForFits(ui, "Select FITS file with WCS data", false);
    if (paths.size() == 1) chooseWcsFile(state, ui, paths.front());
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  });
}

bool checkImageSizes(const CalibrationState& state, Ui& ui) {
  const char* names[] = {"", "red", "green", "blue"};
  for (int c = redIndex; c <= blueIndex; ++c)
    if (state.images.imageInfo[c].fileName.empty()) return true;
  const ImageLayout& red = state.images.imageLayouts[redIndex];
  const auto known = [](const ImageLayout& l) { return l.known && l.width > 0 && l.height > 0; };
  bool same = true;
  for (int c = greenIndex; c <= blueIndex; ++c) {
    const ImageLayout& l = state.images.imageLayouts[c];
    if (known(red) && known(l) && (l.width != red.width || l.height != red.height)) same = false;
  }
  if (!same) {
    std::string text = "The red, green and blue images are not the same size:";
    for (int c = redIndex; c <= blueIndex; ++c)
      text +=
          std::string(c == redIndex ? " " : ", ") + names[c] + " " + sizeText(state.images.imageLayouts[c]);
    ui.showMessage(text + ".");
    return false;
  }
  const TimageData& plate = state.images.imageInfo[wcsIndex];
  if (known(red) && !usingRedFile(state, ui) && plate.naxis1 > 0 && plate.naxis2 > 0 &&
      (plate.naxis1 != red.width || plate.naxis2 != red.height)) {
    ui.showMessage("The plate solution is for an image of " + std::to_string(plate.naxis1) + " x " +
                   std::to_string(plate.naxis2) + " pixels, but the red, green and blue images are " +
                   sizeText(red) + ".");
    return false;
  }
  return true;
}

void disableCalibrateIfNoWcs(Ui& ui) {
  if (ui.text(Control::Edit5).empty()) ui.setEnabled(Control::Button3, false);
}

void takeTypedPath(CalibrationState& state, Ui& ui, Control field, const std::string& folder) {
  // The fields of the slots redIndex, greenIndex, blueIndex, wcsIndex.
  const Control fields[] = {Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5};
  const auto* found = std::find(std::begin(fields), std::end(fields), field);
  if (found == std::end(fields))
    throw std::invalid_argument(std::string(controlName(field)) + " is not a file field");
  const int slot = redIndex + static_cast<int>(found - std::begin(fields));
  const std::string text = ui.text(field);
  // The red-file mode's word is no path; what the field shows of the file
  // chosen (a rejected green or blue image stays in its field) is chosen
  // already.
  const std::string& chosenPath = state.images.imageInfo[slot].fileName;
  const ImageLayout& layout = state.images.imageLayouts[slot];
  if ((field == Control::Edit5 && text == redFileModeText) || text == chosenPath ||
      (layout.planes > 1 && text == planeFieldText(chosenPath, layout.plane, layout.planes)))
    return;
  runFieldCommand(ui, "... in procedure " + std::string(controlName(field)) + "Exit.", true, [&] {
    if (text.empty() || text == controlDefault(field).text) {
      // Nothing in the field: nothing chosen, and nothing to calibrate
      // without a plate-solved image.
      state.images.imageInfo[slot].fileName.clear();
      state.images.imageLayouts[slot] = ImageLayout{};
      if (field == Control::Edit5) ui.setEnabled(Control::Button3, false);
      return;
    }
    std::filesystem::path path(text);
    if (path.is_relative() && !folder.empty())
      path = (std::filesystem::path(folder) / path).lexically_normal();
    const std::string chosen = path.string();
    if (slot == redIndex) {
      chooseRedFiles(state, ui, {chosen});
      return;
    }
    if (slot == greenIndex) {
      chooseGreenFile(state, ui, chosen);
    } else if (slot == blueIndex) {
      chooseBlueFile(state, ui, chosen);
    } else {
      clearPixInsightChecks(ui);
      chooseWcsFile(state, ui, chosen);
    }
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  });
}

}  // namespace vellumar
