#include "selection/image_selection.h"

#include "astrometry/field_position.h"
#include "astrometry/plate_solution.h"
#include "astrometry/wcs_transforms.h"
#include "core/constants.h"
#include "core/control_defaults.h"
#include "core/errors.h"
#include "fits/fits_header.h"
#include "fits/header_cards.h"
#include "fits/image_layout.h"
#include "fits/pixel_format.h"
#include "selection/solve_question.h"
#include "selection/typed_file.h"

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
  return ui.askForFiles(
      FileDialogRequest{title, fitsImageFilter, multipleSelection, FileDialogRequest::Kind::open, ""});
}

void chooseFile(ChosenImages& images, Ui& ui, int slot, Control field, const std::string& path) {
  ui.setText(field, path);
  images.imageInfo[slot].fileName = path;
}

void rejectFile(ChosenImages& images, Ui& ui, int slot, Control field) {
  ui.setText(field, "");
  images.imageInfo[slot].fileName.clear();
  images.imageLayouts[slot] = ImageLayout{};
}

const Control colourFields[] = {Control::Edit5, Control::Edit1, Control::Edit2, Control::Edit3};

// The form of a chosen colour image; false after a message when it holds no
// image Vellumar can measure (no pixels, or a shape that is no image).
bool colourImageForm(ChosenImages& images, Ui& ui, int slot, ImageForm& form) {
  std::string problem;
  form = readImageForm(images, slot, problem);
  if (form == ImageForm::unusable) {
    ui.showMessage(problem);
    return false;
  }
  if (form == ImageForm::noPixels) {
    ui.showMessage(
        "The file \"" + images.imageInfo[slot].fileName +
        "\" holds no image, only a header (NAXIS = 0). A plate solution without pixels belongs in the " +
        ui.text(Control::Label28) + " field.");
    return false;
  }
  return true;
}

// A colour slot takes one plane of the colour image chosen for `source`:
// the same file, header, format and layout, and a field that shows the file
// and the plane.
void takePlane(ChosenImages& images, Ui& ui, int source, int slot, int plane) {
  const std::string path = images.imageInfo[source].fileName;
  images.imageInfo[slot].fileName = path;
  images.imageInfo[slot].bzero = images.imageInfo[source].bzero;
  images.fitsHeaders[slot] = images.fitsHeaders[source];
  images.fileTypes[slot] = images.fileTypes[source];
  images.imageLayouts[slot] = images.imageLayouts[source];
  images.imageLayouts[slot].plane = plane;
  ui.setText(colourFields[slot], planeFieldText(path, plane, images.imageLayouts[slot].planes));
}

// The common part of the green and blue choices from the red field: header,
// form and pixel format; a colour image gives its plane of this colour; a
// rejected file empties its field.
void loadColourImage(ChosenImages& images, Ui& ui, int slot, Control field, const std::string& path,
                     const char* headerFailure) {
  chooseFile(images, ui, slot, field, path);
  if (!loadFitsHeader(images, ui, slot)) {
    ui.showMessage(headerFailure);
    rejectFile(images, ui, slot, field);
    return;
  }
  ImageForm form;
  if (!colourImageForm(images, ui, slot, form)) {
    rejectFile(images, ui, slot, field);
    return;
  }
  images.fileTypes[slot] = getTypeofFile(images, ui, slot);
  if (images.fileTypes[slot] == formatUnsupported) {
    showUnsupportedFormatMessage(ui);
    rejectFile(images, ui, slot, field);
    return;
  }
  if (form == ImageForm::colourImage) takePlane(images, ui, slot, slot, slot);
}

// The Green and Blue double-click choices: a file of another form than an
// image is refused with its message and, like a file of an unknown format,
// stays in the field with format code 0; a colour image gives the plane of
// the field's colour.
void chooseColourField(ChosenImages& images, Ui& ui, int slot, bool testFormatAfterFailedHeader) {
  const bool headerRead = loadFitsHeader(images, ui, slot);
  if (!headerRead) {
    ui.showMessage("function loadFitsheader failed.");
    if (!testFormatAfterFailedHeader) return;
  }
  ImageForm form = ImageForm::image;
  if (headerRead && !colourImageForm(images, ui, slot, form)) {
    images.fileTypes[slot] = formatUnsupported;
    images.imageLayouts[slot] = ImageLayout{};
    return;
  }
  images.fileTypes[slot] = getTypeofFile(images, ui, slot);
  if (images.fileTypes[slot] == formatUnsupported) {
    showUnsupportedFormatMessage(ui);
    return;
  }
  if (form == ImageForm::colourImage) takePlane(images, ui, slot, slot, slot);
}

// No plate-solved image chosen: the WCS field shows nothing or its prompt.
bool wcsFieldEmpty(const ChosenImages& images, const Ui& ui) {
  const std::string text = ui.text(Control::Edit5);
  return images.imageInfo[wcsIndex].fileName.empty() &&
         (text.empty() || text == controlDefault(Control::Edit5).text);
}

// The WCS field waits for the red image's size (a header-only plate
// solution without IMAGEW/IMAGEH), or takes it again from a new red image:
// the position and the search radius follow now.
void completePlateSolution(ChosenImages& images, PlateModel& plate, const MenuSettings& settings, Ui& ui) {
  if (!plate.plateSizeFromRed || images.imageInfo[wcsIndex].fileName.empty() || usingRedFile(settings, ui))
    return;
  if (!loadWCS_KeyWords(plate, images, ui, wcsIndex)) return;
  const bool placed =
      getCenterOfImage(images, plate, ui, wcsIndex) && getSearchRadius(plate, images, ui, wcsIndex);
  ui.setEnabled(Control::Button3, placed);
}

}  // namespace

std::string planeFieldText(const std::string& path, int plane, int planes) {
  return path + " [plane " + std::to_string(plane) + " of " + std::to_string(planes) + "]";
}

bool usingRedFile(const MenuSettings& settings, const Ui& ui) {
  return settings.calibrationMethod == 1 && ui.text(Control::Edit5) == redFileModeText;
}

void showFileNameEnds(Ui& ui) {
  for (Control field : {Control::Edit1, Control::Edit2, Control::Edit3, Control::Edit5})
    ui.moveCaretToEnd(field);
}

void showUnsupportedFormatMessage(Ui& ui) {
  ui.showMessage(
      "Vellumar can only use FITS\n8-bit unsigned\n"
      "16-bit signed or unsigned\n"
      "32-bit or 64-bit integer or\n"
      "32-bit or 64-bit float files");
}

bool loadRedImage(ChosenImages& images, PlateModel& plate, PlateSolving& solving,
                  const MenuSettings& settings, Ui& ui, const std::string& path) {
  try {
    chooseFile(images, ui, redIndex, Control::Edit1, path);
    ui.setBusyCursor(true);
    ImageForm form = ImageForm::image;
    const bool accepted = [&] {
      if (!loadFitsHeader(images, ui, redIndex)) {
        ui.showMessage("function loadFitsheader failed the RED image.");
        return false;
      }
      if (!colourImageForm(images, ui, redIndex, form)) return false;
      images.fileType = getTypeofFile(images, ui, redIndex);
      images.fileTypes[redIndex] = images.fileType;
      if (images.fileType == formatUnsupported) {
        showUnsupportedFormatMessage(ui);
        return false;
      }
      // A colour image gives all three channels: its planes 2 and 3 go to
      // the green and blue fields.
      if (form == ImageForm::colourImage) {
        takePlane(images, ui, redIndex, greenIndex, 2);
        takePlane(images, ui, redIndex, blueIndex, 3);
      }
      if (usingRedFile(settings, ui)) {
        if (!loadWCS_KeyWords(plate, images, ui, redIndex)) {
          ui.showMessage("function loadWCS_KeyWords failed for RED image.");
          return false;
        }
        if (!getCenterOfImage(images, plate, ui, redIndex)) {
          ui.showMessage("function getCenterOfImage failed.");
          return false;
        }
        if (!getSearchRadius(plate, images, ui, redIndex)) return false;
      }
      return true;
    }();
    if (!accepted) {
      rejectFile(images, ui, redIndex, Control::Edit1);
      return true;
    }
    // A colour image that carries a plate solution fills an empty WCS field,
    // as if it had been chosen there; a plate solution that takes the red
    // image's size takes this one's.
    if (form == ImageForm::colourImage && wcsFieldEmpty(images, ui) &&
        holdsPlateSolutionKeywords(*images.fitsHeaders[redIndex])) {
      loadWcsImage(images, plate, solving, ui, path);
    } else {
      completePlateSolution(images, plate, settings, ui);
      // A colour image without a plate solution: asked about only while no
      // WCS File is chosen.
      if (form == ImageForm::colourImage && wcsFieldEmpty(images, ui))
        askToSolvePlate(solving, images, ui, redIndex);
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadRedImage.");
    return false;
  }
}

bool loadGreenImage(ChosenImages& images, Ui& ui, const std::string& path) {
  try {
    loadColourImage(images, ui, greenIndex, Control::Edit2, path,
                    "function loadFitsheader failed for GREEN image.");
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadGreenImage.");
    return false;
  }
}

bool loadBlueImage(ChosenImages& images, Ui& ui, const std::string& path) {
  try {
    loadColourImage(images, ui, blueIndex, Control::Edit3, path,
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

void chooseRedFiles(ChosenImages& images, PlateModel& plate, PlateSolving& solving,
                    const MenuSettings& settings, Ui& ui, const std::vector<std::string>& paths) {
  if (paths.size() == 1) {
    loadRedImage(images, plate, solving, settings, ui, paths.front());
  } else {
    for (const std::string& path : paths) {
      switch (filterColor(ui, path)) {
        case redIndex:
          loadRedImage(images, plate, solving, settings, ui, path);
          break;
        case greenIndex:
          loadGreenImage(images, ui, path);
          break;
        case blueIndex:
          loadBlueImage(images, ui, path);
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
void chooseGreenFile(ChosenImages& images, Ui& ui, const std::string& path) {
  chooseFile(images, ui, greenIndex, Control::Edit2, path);
  chooseColourField(images, ui, greenIndex, true);
}

// As the green one, but an unread header leaves the format untested.
void chooseBlueFile(ChosenImages& images, Ui& ui, const std::string& path) {
  chooseFile(images, ui, blueIndex, Control::Edit3, path);
  ui.setBusyCursor(true);
  chooseColourField(images, ui, blueIndex, false);
}

void chooseWcsFile(ChosenImages& images, PlateModel& plate, PlateSolving& solving, Ui& ui,
                   const std::string& path) {
  if (loadWcsImage(images, plate, solving, ui, path) && isPixInsight(images, ui))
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

void askAndChooseRedImages(ChosenImages& images, PlateModel& plate, PlateSolving& solving,
                           const MenuSettings& settings, Ui& ui) {
  runFieldCommand(ui, "... in procedure Edit1DblClick.", false, [&] {
    chooseRedFiles(images, plate, solving, settings, ui,
                   askForFits(ui, "Select Red or R,G & B FITS Image(s)", true));
  });
}

void askAndChooseGreenImage(ChosenImages& images, Ui& ui) {
  runFieldCommand(ui, "... in procedure Edit2DblClick.", false, [&] {
    const std::vector<std::string> paths = askForFits(ui, "Select Green FITS Image", false);
    if (paths.size() == 1) chooseGreenFile(images, ui, paths.front());
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  });
}

void askAndChooseBlueImage(ChosenImages& images, Ui& ui) {
  runFieldCommand(ui, "... in procedure Edit3DblClick.", true, [&] {
    const std::vector<std::string> paths = askForFits(ui, "Select Blue FITS Image", false);
    if (paths.size() == 1) chooseBlueFile(images, ui, paths.front());
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  });
}

bool loadWcsImage(ChosenImages& images, PlateModel& plate, PlateSolving& solving, Ui& ui,
                  const std::string& path) {
  try {
    for (Control label : {Control::raLabel, Control::decLabel, Control::searLabel, Control::deadZone}) {
      ui.setText(label, "");
    }
    ui.setEnabled(Control::Button7, false);
    ui.setEnabled(Control::nomadBtn, false);

    chooseFile(images, ui, wcsIndex, Control::Edit5, path);
    ui.setBusyCursor(true);
    bool waiting = false;
    const bool accepted = [&] {
      if (!loadFitsHeader(images, ui, wcsIndex)) {
        ui.showMessage("function loadFitsheader failed the WCS image.");
        return false;
      }
      std::string problem;
      const ImageForm form = readImageForm(images, wcsIndex, problem);
      if (form == ImageForm::unusable) {
        ui.showMessage(problem);
        return false;
      }
      // A plate solution without pixels (a ".wcs" file) has no format to test.
      const bool headerOnly = form == ImageForm::noPixels;
      images.wcsFileType = headerOnly ? formatUnsupported : getTypeofFile(images, ui, wcsIndex);
      if (!headerOnly && images.wcsFileType == formatUnsupported) {
        showUnsupportedFormatMessage(ui);
        return false;
      }
      if (!loadWCS_KeyWords(plate, images, ui, wcsIndex)) {
        ui.showMessage("Function loadWCS_KeyWords failed for the " + ui.text(Control::Label28) +
                       ".\nDid you plate solve the image?");
        if (!headerOnly) askToSolvePlate(solving, images, ui, wcsIndex);
        return false;
      }
      int32_t width = 0;
      int32_t height = 0;
      if (headerOnly && !plateImageSize(plate, images, ui, wcsIndex, width, height)) {
        // Kept: the red image, once chosen, gives the size.
        ui.showMessage(
            "The plate solution in \"" + path +
            "\" holds no image size (IMAGEW, IMAGEH). It takes the size of the red image: once that "
            "is chosen, the position and the search radius follow.");
        waiting = true;
        return false;
      }
      if (!getCenterOfImage(images, plate, ui, wcsIndex)) {
        ui.showMessage("function getCenterOfImage failed.");
        return false;
      }
      return getSearchRadius(plate, images, ui, wcsIndex);
    }();
    if (accepted) {
      ui.setEnabled(Control::Button3, true);
    } else if (waiting) {
      ui.setEnabled(Control::Button3, false);
    } else {
      rejectFile(images, ui, wcsIndex, Control::Edit5);
      disableCalibrateIfNoWcs(ui);
      ui.setEnabled(Control::Button3, false);
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadRedImage.");
    return false;
  }
}

void askAndChooseWcsFile(ChosenImages& images, PlateModel& plate, PlateSolving& solving, Ui& ui) {
  runFieldCommand(ui, "... in procedure Edit5DblClick.", true, [&] {
    clearPixInsightChecks(ui);
    const std::vector<std::string> paths = askForFits(ui, "Select FITS file with WCS data", false);
    if (paths.size() == 1) chooseWcsFile(images, plate, solving, ui, paths.front());
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  });
}

void disableCalibrateIfNoWcs(Ui& ui) {
  if (ui.text(Control::Edit5).empty()) ui.setEnabled(Control::Button3, false);
}

void takeTypedPath(ChosenImages& images, PlateModel& plate, PlateSolving& solving,
                   const MenuSettings& settings, Ui& ui, Control field, const std::string& folder) {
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
  const std::string& chosenPath = images.imageInfo[slot].fileName;
  const ImageLayout& layout = images.imageLayouts[slot];
  if ((field == Control::Edit5 && text == redFileModeText) || text == chosenPath ||
      (layout.planes > 1 && text == planeFieldText(chosenPath, layout.plane, layout.planes)))
    return;
  runFieldCommand(ui, "... in procedure " + std::string(controlName(field)) + "Exit.", true, [&] {
    std::filesystem::path path(text);
    if (path.is_relative() && !folder.empty())
      path = (std::filesystem::path(folder) / path).lexically_normal();
    const std::string chosen = path.string();
    // Nothing in the field, or no file at its path (one message; the field
    // keeps what was typed): nothing chosen, and nothing to calibrate
    // without a plate-solved image.
    if (text.empty() || text == controlDefault(field).text || !checkTypedFile(ui, field, chosen)) {
      images.imageInfo[slot].fileName.clear();
      images.imageLayouts[slot] = ImageLayout{};
      if (field == Control::Edit5) ui.setEnabled(Control::Button3, false);
      return;
    }
    if (slot == redIndex) {
      chooseRedFiles(images, plate, solving, settings, ui, {chosen});
      return;
    }
    if (slot == greenIndex) {
      chooseGreenFile(images, ui, chosen);
    } else if (slot == blueIndex) {
      chooseBlueFile(images, ui, chosen);
    } else {
      clearPixInsightChecks(ui);
      chooseWcsFile(images, plate, solving, ui, chosen);
    }
    ui.setBusyCursor(false);
    showFileNameEnds(ui);
  });
}

}  // namespace vellumar
