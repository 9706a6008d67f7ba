// Loading the pixels of the three colour channels into imageData[1..3] as
// 32-bit signed integers, one loader per pixel format, and the scaled
// temporary copies of PixInsight floating-point data.
//
// Every loader
//   Reads:  imageInfo[redIndex..blueIndex].fileName and .bzero, and
//           imageLayouts[1..3], as they are when it starts, red to blue.
//   Writes: imageData[c] for c = 1..3. An image in the primary array stored
//           as its format says (readAsStored) is read byte by byte: every
//           whole value of the primary data unit, FITS padding included (up
//           to the end of the file when the header gives no size), in file
//           order. Any other form (a plane of a colour image, an image in an
//           extension or tile-compressed, another BZERO or BSCALE) is read
//           through cfitsio as physical values (BZERO and BSCALE applied),
//           rounded to the nearest integer, ties to even, integers limited
//           to the 32-bit range. Floating-point values as float_values.h
//           says: NaN and infinite ones are blank pixels (blankPixel).
//           Pixel (x, y), both from 0, is element x +
//           y * imageInfo[redIndex].naxis1, row 0 first as stored: no row is
//           flipped. channelRanges[1..3] := the format's full scale, the
//           loader's scale and the channel's blank pixels. Clears
//           pixelFileSet when it starts loading.
//           Lets window messages run at a bounded rate while it loads.
//   Fails:  false after the error's text and the loader's suffix below (a
//           file that cannot be opened or read, a folder, a file that ends
//           inside its header, a value out of range, no memory); the channels
//           before the failing one keep what they loaded. Floating-point
//           data are refused after a message of their own, without the
//           suffix, when a channel holds no pixel with a value or when they
//           are neither normalised nor in ADU (floatScaleOf).
#pragma once

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// loadAllImageData: unsigned 16-bit (format 1). Each value is the stored
// big-endian one plus bzero, less 65536 above 65535 (BZERO 32768 gives
// 0..65535). Suffix "... in function loadAllImageData".
bool loadAllImageData(CalibrationState& state, Ui& ui);

// loadAllImageDataFloat32: 32-bit float (format 2). Each value rounded to
// the nearest integer, halves to even (2.5 gives 2); NaN and infinite values
// are blank pixels; a finite value outside the 32-bit range is an error.
// Normalised data (not PixInsight data; floatScaleOf over the image's pixels,
// FITS padding left out) are read again multiplied by 65535 first.
//   Reads:  also pixelFileSet: when it equals fileSetKey() the arrays hold
//           these images already and nothing is read. PixInsight data
//           (isPixInsight) are read from the copies copyTimes40k makes.
//   Writes: also pixelFileSet := the fileSetKey() of the start, once all
//           three channels are in.
// Suffix "... in function loadAllImageDataFloat32.".
bool loadAllImageDataFloat32(CalibrationState& state, Ui& ui);

// loadAllImageDataInt32: 32-bit integer (format 3), the values unchanged (no
// BZERO/BSCALE). PixInsight data (isPixInsight) are refused with
// showPixInsightIntegerMessage and nothing is loaded. Suffix "... in
// function loadAllImageDataInt32.".
bool loadAllImageDataInt32(CalibrationState& state, Ui& ui);

// loadAllImageDataFloat16: signed 16-bit (format 4). Each value is the
// stored big-endian one plus bzero, less 65536 above 32767; negative values
// stay. Suffix "... in function loadAllImageDataFloat16".
bool loadAllImageDataFloat16(CalibrationState& state, Ui& ui);

// loadAllImageDataOtherFormats: the formats read through cfitsio (5 to 8:
// 8-bit, 16-bit with another scaling, 64-bit integer, 64-bit float), every
// channel with BZERO and BSCALE applied, rounded to the nearest integer
// (ties to even); integers beyond the 32-bit range are limited to it, a
// finite floating-point value beyond it is an error, NaN and infinite ones
// are blank pixels. 8-bit data are loaded times 257 (255 as 65535:
// channelRanges' loadedPerPhysical 257); normalised 64-bit float data
// (floatScaleOf) times 65535. Lets window messages run at a bounded rate.
// Suffix "... in function loadAllImageDataOtherFormats.".
bool loadAllImageDataOtherFormats(CalibrationState& state, Ui& ui);

// loadAllImageDataByFormat: the loader of the red image's format code
// (fileType). False as that loader reports; false without a message for
// code 0, which image selection refuses.
bool loadAllImageDataByFormat(CalibrationState& state, Ui& ui);

// copyTimes40k: the scaled copies of PixInsight 32-bit float data.
//   Reads:  imageInfo[redIndex..blueIndex].fileName, imageLayouts[1..3],
//           tempFileNames[1..3].
//   Writes: the files tempFileNames[1..3] in the program's folder, red to
//           blue, replacing any such file: the image with every value
//           multiplied by 65000 (in 32-bit floats), header unchanged; for a
//           plane of a colour image or an image in an extension a mono copy
//           with the image's own keywords (writeMonoCopy). The state is not
//           changed.
//   Fails:  a channel whose largest value exceeds 1.0 shows "The red|green|
//           blue data are not within the floating-point range of 0.0 to
//           1.00." and gives false, the copies of earlier channels staying;
//           other errors show their text with "... in function
//           copyTimes40k.", false.
// Lets window messages run at a bounded rate.
bool copyTimes40k(const CalibrationState& state, Ui& ui);

// showPixInsightIntegerMessage: the refusal of 32-bit integer PixInsight
// images, one message of the lines "Vellumar does not use PixInsight",
// "32-bit signed or unsigned integer files.", "" and "Try 32-bit Floating
// Point.", each ended by "\n".
void showPixInsightIntegerMessage(Ui& ui);

}  // namespace vellumar
