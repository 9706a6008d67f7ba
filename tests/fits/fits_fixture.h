// What the FITS tests share: a state with a program folder of its own, a
// headless window, and FITS files written by cfitsio into a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "support/fits_writer.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {

class FitsTest : public ::testing::Test {
 protected:
  FitsTest() { state.folders.programFolder = scratch.path(); }

  // Writes the image with cfitsio under `name` in the scratch folder.
  std::filesystem::path write(const std::string& name, const FitsImage& image) {
    std::filesystem::path path = scratch.file(name);
    writeFits(path, image);
    return path;
  }

  // Makes `path` the file chosen for the slot, as image selection does.
  void choose(int slot, const std::filesystem::path& path) {
    state.images.imageInfo[slot].fileName = path.string();
  }

  ScratchFolder scratch;
  CalibrationState state;
  HeadlessUi ui;
};

// A 1 x 1 16-bit image with the given keywords after the mandatory ones.
inline FitsImage headerOnly(std::vector<FitsKeyword> keywords, int bitpix = 16) {
  FitsImage image;
  image.bitpix = bitpix;
  image.width = 1;
  image.height = 1;
  image.stored = {0};
  image.keywords = std::move(keywords);
  return image;
}

// A header card given exactly, written by cfitsio as it stands.
inline FitsKeyword raw(const std::string& text) { return {"", RawCard{text}, ""}; }

}  // namespace vellumar::testing
