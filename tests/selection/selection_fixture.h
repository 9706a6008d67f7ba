// A headless main window with its own program folder, and the FITS files the
// image-selection tests choose, written by cfitsio.
#pragma once

#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "selection/image_selection.h"
#include "support/fits_writer.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {

inline const std::string promptText = "Double click to select image";
inline const std::string unsupportedFormatText =
    "Vellumar can only use FITS\n8-bit unsigned\n16-bit signed or unsigned\n32-bit or 64-bit integer or\n"
    "32-bit or 64-bit float files";
inline const std::string notPlateSolvedText =
    "Function loadWCS_KeyWords failed for the WCS File.\nDid you plate solve the image?";

struct Window {
  ScratchFolder scratch;
  CalibrationState state;
  HeadlessUi ui;
  Window() { state.folders.programFolder = scratch.path(); }

  // Writes the image into the scratch folder and gives its full path.
  std::string write(const std::string& name, const FitsImage& image) {
    const auto path = scratch.file(name);
    writeFits(path, image);
    return path.string();
  }
  // Answers the next file dialog with these files.
  void choose(std::vector<std::string> paths) { ui.queueFiles(std::move(paths)); }
};

// The file fields' double-click commands on a window, each given the parts it
// uses: for the tables of cases that take a field's command as a value.
using FieldCommand = void (*)(Window&);
inline void askRed(Window& w) {
  askAndChooseRedImages(w.state.images, w.state.plate, w.state.solving, w.state.settings, w.ui);
}
inline void askGreen(Window& w) { askAndChooseGreenImage(w.state.images, w.ui); }
inline void askBlue(Window& w) { askAndChooseBlueImage(w.state.images, w.ui); }
inline void askWcs(Window& w) { askAndChooseWcsFile(w.state.images, w.state.plate, w.state.solving, w.ui); }

// An unsigned 16-bit image (BZERO 32768) of 8 x 6 pixels, with a FILTER
// keyword unless the filter is empty.
inline FitsImage colourImage(const std::string& filter, int bitpix = 16) {
  FitsImage image;
  image.bitpix = bitpix;
  image.width = 8;
  image.height = 6;
  image.stored.assign(48, 0.0);
  if (bitpix == 16) image.keywords.push_back({"BZERO", 32768.0, ""});
  if (!filter.empty()) image.keywords.push_back({"FILTER", filter, ""});
  return image;
}

// A plate-solved 40 x 30 image at RA 83.625 (05:34:30), Dec -5.375
// (-05:22:30), 1/64 degree per pixel (exact as a 32-bit float): a search
// radius of sqrt(20^2 + 15^2) / 64 * 60 = 23.4375 arc minutes, a dead zone
// of 3.
inline FitsImage plateSolvedImage(int bitpix = 16) {
  FitsImage image = colourImage("Red", bitpix);
  image.width = 40;
  image.height = 30;
  image.stored.assign(1200, 0.0);
  for (FitsKeyword k : std::vector<FitsKeyword>{{"CTYPE1", std::string("RA---TAN"), ""},
                                                {"CTYPE2", std::string("DEC--TAN"), ""},
                                                {"CRVAL1", 83.625, ""},
                                                {"CRVAL2", -5.375, ""},
                                                {"CRPIX1", 20.5, ""},
                                                {"CRPIX2", 15.5, ""},
                                                {"CDELT1", -0.015625, ""},
                                                {"CDELT2", 0.015625, ""},
                                                {"CROTA1", 0.0, ""},
                                                {"CROTA2", 0.0, ""}}) {
    image.keywords.push_back(k);
  }
  return image;
}

inline const std::string plateSolvedQuery = "&-c=83.625000-5.375000&-c.rm=23.438";

// The image without the named keywords.
inline FitsImage without(FitsImage image, const std::vector<std::string>& names) {
  std::erase_if(image.keywords, [&](const FitsKeyword& k) {
    for (const std::string& n : names)
      if (k.name == n) return true;
    return false;
  });
  return image;
}

// A PixInsight plate solution: PROGRAM names PixInsight and the solution is
// in the CD-matrix form.
inline FitsImage pixInsightImage() {
  FitsImage image = without(plateSolvedImage(-32), {"BZERO", "CDELT1", "CDELT2", "CROTA1", "CROTA2"});
  image.keywords.push_back({"CD1_1", -0.015625, ""});
  image.keywords.push_back({"CD1_2", 0.0, ""});
  image.keywords.push_back({"CD2_1", 0.0, ""});
  image.keywords.push_back({"CD2_2", 0.015625, ""});
  image.keywords.push_back({"PROGRAM", std::string("PixInsight 1.8.9"), ""});
  return image;
}

}  // namespace vellumar::testing
