// Recognising the pixel format, the colour filter and PixInsight data.
//
// The format tests read the slot's kept header (fitsHeaders[slot], slots
// 1..4): BITPIX through getFitsInteger, BZERO and BSCALE through
// getFitsDouble, so a malformed value shows the not-found message of those
// queries. A BZERO or BSCALE matches an integer by its integer part
// (truncated toward zero). Each fails with its suffix after the error's
// text, and false.
#pragma once

#include <cstdint>
#include <string>

#include "core/state/chosen_images.h"
#include "core/ui.h"

namespace vellumar {

// unsigned16Bit: BITPIX 16, BZERO 32767 or 32768, BSCALE absent or 1.
//   Writes: imageInfo[slot].bzero := that BZERO once it matches (also when
//           BSCALE then fails the test).
//   Suffix: "... in function unsigned16Bit.".
bool unsigned16Bit(ChosenImages& images, Ui& ui, int slot);
// signed16BitFile: BITPIX 16 with neither BZERO nor BSCALE, or both, 0 and 1.
// Suffix "... in function signed16BitFile.".
bool signed16BitFile(const ChosenImages& images, Ui& ui, int slot);
// float32File: BITPIX -32. Suffix "... in function float32File.".
bool float32File(const ChosenImages& images, Ui& ui, int slot);
// integer32File: BITPIX 32. Suffix "... in function integer32File.".
bool integer32File(const ChosenImages& images, Ui& ui, int slot);

// getTypeofFile: the pixel-format code of the slot's header, the first test
// that holds of unsigned16Bit (formatUnsigned16, 1), integer32File (3),
// float32File (2), signed16BitFile (4); else by BITPIX: 8 gives
// formatUnsigned8 (5), 16 with any other BZERO or BSCALE formatScaled16
// (6), 64 formatInteger64 (7), -64 formatFloat64 (8); else
// formatUnsupported (0: BITPIX absent or of no FITS format, or a BZERO or
// BSCALE of these formats that is no finite number).
//   Writes: imageInfo[slot].bzero := 0, then as unsigned16Bit (0 again for
//           codes 5 to 8).
//   Fails:  "... in function getTypeofFile", 0.
int32_t getTypeofFile(ChosenImages& images, Ui& ui, int slot);

// filterColor: the colour slot a file's FILTER keyword names.
//   Reads:   the header of the file at `path` itself (not fitsHeaders).
//   Returns: redIndex, greenIndex or blueIndex for the first FILTER card
//            whose value token, upper-cased, contains "RED", "GREEN" or
//            "BLUE" (tested in that order: 'INFRARED' is red); 0 when none
//            does or the file ends before its END card.
//   Fails:   a file that cannot be opened or read: "... in function
//            filterColor", 0.
int32_t filterColor(Ui& ui, const std::string& path);

// isPixInsight: whether the images are PixInsight data.
//   Reads:   the check box forcePixInsight; fitsHeaders[wcsIndex].
//   Returns: true when forcePixInsight is ticked, or when the WCS image's
//            first PROGRAM card contains "PIXINSIGHT" (any letter case) and
//            it has a CD1_1 card; in that case it ticks forcePixInsight, so
//            that the treatment stays for later images.
//   Fails:   "... in function isPixInsight", false.
bool isPixInsight(const ChosenImages& images, Ui& ui);

}  // namespace vellumar
