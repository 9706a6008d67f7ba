// Recognising the pixel format, the colour filter and PixInsight data.
// The format tests read the slot's kept header (fits_header.h): BITPIX with
// getFitsInteger, BZERO and BSCALE with getFitsDouble, so a malformed value
// shows the not-found message of those queries.
#pragma once

#include <cstdint>
#include <string>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// BITPIX 16 with BZERO whose integer part is 32767 or 32768 (stored in
// imageInfo[slot].bzero), and BSCALE absent or with integer part 1.
// Errors: "... in function unsigned16Bit.", false.
bool unsigned16Bit(CalibrationState& state, Ui& ui, int slot);
// BITPIX 16 with neither BZERO nor BSCALE, or both with integer parts 0 and 1.
// Errors: "... in function signed16BitFile.", false.
bool signed16BitFile(const CalibrationState& state, Ui& ui, int slot);
// BITPIX -32. Errors: "... in function float32File.", false.
bool float32File(const CalibrationState& state, Ui& ui, int slot);
// BITPIX 32. Errors: "... in function integer32File.", false.
bool integer32File(const CalibrationState& state, Ui& ui, int slot);

// The pixel-format code of the slot's header: the first test that holds of
// unsigned16Bit (1), integer32File (3), float32File (2), signed16BitFile (4);
// else 0. Sets imageInfo[slot].bzero to 0 first. Errors:
// "... in function getTypeofFile", 0.
int32_t getTypeofFile(CalibrationState& state, Ui& ui, int slot);

// Reads the header of the file at `path` itself (not fitsHeaders) and gives
// redIndex, greenIndex or blueIndex after the first FILTER card whose value
// token, upper-cased, contains "RED", "GREEN" or "BLUE" (tested in that
// order, so 'INFRARED' is red); 0 when none does or the file ends before its
// END card. Errors (a file that cannot be opened or read):
// "... in function filterColor", 0.
int32_t filterColor(Ui& ui, const std::string& path);

// True when the check box forcePixInsight is ticked, or when the WCS image's
// header (fitsHeaders[wcsIndex]) has a first PROGRAM card that contains
// "PIXINSIGHT" anywhere (any letter case) and a CD1_1 card; in that case it
// ticks forcePixInsight, so the treatment stays for later images. Errors:
// "... in function isPixInsight", false.
bool isPixInsight(const CalibrationState& state, Ui& ui);

}  // namespace vellumar
