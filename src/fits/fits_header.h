// Reading a FITS header into the slot's card list, and the keyword queries
// on a kept header. Slots are redIndex..wcsIndex (1..4).
#pragma once

#include <string>
#include <string_view>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// Reads the header of imageInfo[slot].fileName into fitsHeaders[slot]: every
// 80-character card in file order up to and including the END card.
// True when the END card was found. A file that ends before its END card
// gives false without a message (the list holds the cards read so far); an
// error (the file cannot be opened or read) shows its text with
// "... in function loadFitsHeader", then "Function loadFitsHeader failed.".
bool loadFitsHeader(CalibrationState& state, Ui& ui, int slot);

// True when the card is the END card: "END" in any letter case followed by
// blanks up to column 8. (A keyword such as ENDTIME does not end a header.)
bool isEndCard(std::string_view card);

// The value of the first card whose keyword matches, as a 32-bit float;
// 20000.0 when absent (no message) or not a number ("Keyword, X, not found in
// the FITS header.").
float getFitsDouble(CalibrationState& state, Ui& ui, int slot, std::string_view keyword);

// As getFitsDouble for a signed decimal integer; 0 when absent or not one.
int32_t getFitsInteger(CalibrationState& state, Ui& ui, int slot, std::string_view keyword);

// The wanted text upper-cased when the keyword's value token contains it
// (case-sensitively), else empty.
std::string getFitsString(CalibrationState& state, Ui& ui, int slot, std::string_view keyword,
                          std::string_view wanted);

// True when a card with the keyword is in the slot's header.
bool fitsKeywordPresent(CalibrationState& state, Ui& ui, int slot, std::string_view keyword);

}  // namespace vellumar
