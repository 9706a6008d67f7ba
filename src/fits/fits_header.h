// Reading a FITS header into the slot's card list, and the keyword queries
// on a kept header. Slots are redIndex..wcsIndex (1..4); a slot outside that
// range is an error of the operation (its message, then its failure value).
//
// Keyword matching: the wanted keyword is trimmed and upper-cased; a card
// matches when its first 8 characters, trimmed and upper-cased, equal it.
// The first matching card decides, whatever its value. The value token is
// columns 11 to 79 trimmed and cut before the first blank or "/"; quotes
// stay part of it. Numbers use "." whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// Reads the header of imageInfo[slot].fileName into fitsHeaders[slot]
// (created when absent, emptied first): every 80-character card as stored,
// in file order, up to and including the END card. True when the END card
// was found. A file that ends before its END card gives false without a
// message (the list holds the cards of the whole records read so far); so
// does a 0-byte file, and so does a header that runs past 100000 cards
// (maxHeaderCards) without an END card: no real header is that long, and a
// large file that is no FITS file would otherwise be kept whole as cards.
// A file that cannot be opened or read (missing, unreadable, a folder) shows
// the error's text with
// "... in function loadFitsHeader", then "Function loadFitsHeader failed.",
// and gives false.
bool loadFitsHeader(CalibrationState& state, Ui& ui, int slot);

// True when the card is the END card: "END" in any letter case followed by
// blanks up to column 8. (A keyword such as ENDTIME does not end a header.)
bool isEndCard(std::string_view card);

// The value of the first card with the keyword, parsed as a decimal number
// (sign, digits, optional point and fraction, optional E/e exponent) and
// returned as the nearest 32-bit float. 20000.0 (missingKeywordValue) when
// the keyword is absent (no message) or its token is not such a number
// (message "Keyword, X, not found in the FITS header."). Errors:
// "... in function getFitsDouble", 20000.0.
float getFitsDouble(const CalibrationState& state, Ui& ui, int slot, std::string_view keyword);

// As getFitsDouble for a signed decimal integer in the 32-bit range; 0 when
// absent (no message) or not one (the not-found message). Lets window
// messages run once first. Errors: "... in function getFitsInteger", 0.
int32_t getFitsInteger(const CalibrationState& state, Ui& ui, int slot, std::string_view keyword);

// The wanted text upper-cased when the keyword's value token contains it
// (compared case-sensitively: 'ra---tan' does not contain "TAN"), else
// empty; empty when the keyword is absent. Lets window messages run once
// first. Errors: "... in function getFitsString", empty.
std::string getFitsString(const CalibrationState& state, Ui& ui, int slot, std::string_view keyword,
                          std::string_view wanted);

// True when a card with the keyword is in the slot's header. Lets window
// messages run once first. Errors: "... in function fitsKeywordPresent", false.
bool fitsKeywordPresent(const CalibrationState& state, Ui& ui, int slot, std::string_view keyword);

}  // namespace vellumar
