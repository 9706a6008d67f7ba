// Loading the pixels of the three colour channels into imageData[1..3] as
// 32-bit signed integers, one loader per pixel format, and the scaled
// temporary copies of PixInsight floating-point data.
//
// Every loader reads imageInfo[redIndex..blueIndex].fileName (and bzero) as
// they are when it starts, red to blue. For each channel it skips the header
// up to the END card, then converts every whole value up to the end of the
// file (FITS padding included) in file order: pixel (x, y), both from 0 and
// row 0 first as stored, is element x + y * imageInfo[redIndex].naxis1; no
// row is flipped. Each channel's array starts empty and grows with the data
// read, 500000 bytes at a time.
//
// A loader that starts loading clears pixelFileSet (the arrays no longer
// hold a kept image set); only loadAllImageDataFloat32 sets it again. On a
// failure the channels before the failing one keep what they loaded. Errors
// (a file that cannot be opened or read, a folder, a file that ends inside
// its header, a value out of range) show their text followed by the
// loader's suffix; the loader then returns false.
#pragma once

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// Unsigned 16-bit (format 1): v = 256*b0 + b1 + bzero, less 65536 when above
// 65535, so BZERO 32768 gives 0..65535. Errors: "... in function loadAllImageData".
bool loadAllImageData(CalibrationState& state, Ui& ui);

// 32-bit float (format 2): each value rounded to the nearest integer, halves
// to even (2.5 gives 2); a value outside the 32-bit signed range, or NaN, is
// an error. When pixelFileSet equals fileSetKey() the kept pixels are these
// images' and nothing is read. PixInsight data (isPixInsight) are first
// copied scaled by copyTimes40k and the copies tempFileNames[1..3] in the
// program's folder are read instead. Sets pixelFileSet to the fileSetKey()
// of the start after all three channels. Lets window messages run at a
// bounded rate. Errors: "... in function loadAllImageDataFloat32.".
bool loadAllImageDataFloat32(CalibrationState& state, Ui& ui);

// 32-bit integer (format 3): the signed values unchanged (no BZERO/BSCALE).
// PixInsight data (isPixInsight) are refused with
// showPixInsightIntegerMessage and nothing is loaded. Lets window messages
// run at a bounded rate. Errors: "... in function loadAllImageDataInt32.".
bool loadAllImageDataInt32(CalibrationState& state, Ui& ui);

// Signed 16-bit (format 4): v = 256*b0 + b1 + bzero, less 65536 when above
// 32767; negative values stay. Errors: "... in function loadAllImageDataFloat16".
bool loadAllImageDataFloat16(CalibrationState& state, Ui& ui);

// Writes tempFileNames[1..3] in the program's folder, red to blue, replacing
// any such file: the chosen file's header records unchanged (every card of
// every record read), then its 32-bit floats multiplied by 65000 in 32-bit
// floating point, big-endian, the last 2880-byte record padded with zero
// bytes. A channel whose largest value (from 0.0) exceeds 1.0 shows
// "The red|green|blue data are not within the floating-point range of 0.0 to
// 1.00." and gives false; copies of earlier channels stay. Lets window
// messages run at a bounded rate. Errors: "... in function copyTimes40k.".
bool copyTimes40k(const CalibrationState& state, Ui& ui);

// The refusal of 32-bit integer PixInsight images: the lines
// "Vellumar does not use PixInsight", "32-bit signed or unsigned integer
// files.", an empty line and "Try 32-bit Floating Point.", each ended by "\n".
void showPixInsightIntegerMessage(Ui& ui);

}  // namespace vellumar
