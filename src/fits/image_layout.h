// The form of a chosen image: where its pixels lie (the primary array, the
// first extension, a tile-compressed image), its size and planes, and how
// its values are stored.
#pragma once

#include <string>

#include "core/calibration_state.h"

namespace vellumar {

enum class ImageForm {
  image,        // a two-dimensional image (NAXIS 2, or NAXIS 3 with NAXIS3 = 1)
  colourImage,  // NAXIS 3 with NAXIS3 = 3: the red, green and blue planes
  noPixels,     // NAXIS 0 and no image extension
  unusable,     // any other shape: `problem` says what is wrong
};

// Reads the form of the image in imageInfo[slot].fileName from the slot's
// kept header (loadFitsHeader first), quietly: nothing is shown. A primary
// header with NAXIS 0 followed by an image extension is replaced in
// fitsHeaders[slot] by that extension's header (for a tile-compressed image,
// the header of the image it holds, read through cfitsio), so that every
// keyword query reads the image's own keywords; an extension without a
// plate solution takes the primary header's (withPrimaryPlateSolution).
// Writes imageLayouts[slot]:
// hdu 1 or 2, the size, the planes (plane 1 of a colour image), BITPIX,
// BZERO, BSCALE; hdu 0 for noPixels and unusable. A header without NAXIS
// (or with a value that is no number), or with an axis of length 0 or
// beyond the 32-bit range, is
// taken as a two-dimensional primary image of unknown size (width and
// height 0), read as it always was.
// For unusable, `problem` holds a sentence naming the file and the shape
// found. Errors: a file cfitsio cannot read past its primary header raises
// OperationError.
ImageForm readImageForm(CalibrationState& state, int slot, std::string& problem);

// True when the slot's pixels are read byte by byte as they always were: an
// image in the primary array, not a plane of a colour image, not compressed,
// stored in one of the formats 1 to 4 with exactly the offset and scale
// that format's loader applies (BZERO 32768 or 32767 and BSCALE 1 for
// unsigned 16-bit; neither, or 0 and 1, for the others). A slot whose layout
// was never read counts as such an image.
bool readAsStored(const CalibrationState& state, int slot, int formatCode);

// "W x H" of a layout, for messages.
std::string sizeText(const ImageLayout& layout);

}  // namespace vellumar
