// Reading a FITS header into the slot's card list, and the keyword queries
// on a kept header.
//
// Slots are redIndex..wcsIndex (1..4); any other slot is an error of the
// operation (its message, then its failure value). A query finds the first
// card whose keyword (first 8 characters, blanks trimmed, any letter case)
// is the wanted one, trimmed and upper-cased; that card decides. Its value
// token is columns 11 to 79, trimmed and cut before the first blank or "/";
// quotes stay part of it. Numbers use "." whatever the locale. Queries read
// fitsHeaders[slot] only and write nothing into the state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/state/chosen_images.h"
#include "core/ui.h"

namespace vellumar {

// loadFitsHeader: reads the header of a chosen file.
//   Reads:  imageInfo[slot].fileName.
//   Writes: fitsHeaders[slot] (created when absent, emptied first): every
//           80-character card as stored, in file order, up to and including
//           the END card.
//   Fails:  false, without a message, when the file ends before its END card
//           (a 0-byte file included) or holds maxHeaderCards cards without
//           one; the list then holds the cards read. A file that cannot be
//           opened or read (missing, unreadable, a folder): its text with
//           "... in function loadFitsHeader", then "Function loadFitsHeader
//           failed.", false.
//   Also writes imageInfo[slot].identity, identityOf and headerDigest: the
//   file opened and its header cards, as they were then (no identity when it
//   could not be opened).
bool loadFitsHeader(ChosenImages& images, Ui& ui, int slot);

// chosenFileUnchanged: whether a chosen file is still the one that was chosen.
//   Reads:  imageInfo[slot] (fileName, identity, identityOf, headerDigest)
//           and the file: its identity, then its header again.
//   Gives:  false when the file is there but is no longer the one whose
//           header loadFitsHeader read: another file, the same one rewritten
//           or touched, or a header whose cards differ. True when it is the
//           same, and when nothing can be compared (no header read; the file
//           gone or unreadable: what reads it later reports that).
//   Fails:  never.
bool chosenFileUnchanged(const ChosenImages& images, int slot);

// changedFileText: the refusal of a chosen file that changed, `image` naming
// it ("The Red image"): <image> "<path>" has changed since it was chosen.
// and the line "Double-click its field and choose it again.". Never fails.
std::string changedFileText(const std::string& image, const std::string& path);

// slotImageName: "The Red image", "The Green image", "The Blue image" or
// "The plate-solved image" for slots 1 to 4. Never fails.
std::string slotImageName(int slot);

// isEndCard: true for the END card, "END" in any letter case followed by
// blanks up to column 8 (ENDTIME does not end a header).
bool isEndCard(std::string_view card);

// getFitsDouble: the keyword's value as the nearest 32-bit float.
//   Returns: the decimal number of the token (sign, digits, optional point
//            and fraction, optional E/e exponent); missingKeywordValue
//            (20000.0) when the keyword is absent (no message) or its token
//            is no such number ("Keyword, X, not found in the FITS header.").
//   Fails:   a slot outside 1..4 or a value beyond the float range: its text
//            with "... in function getFitsDouble", 20000.0.
float getFitsDouble(const ChosenImages& images, Ui& ui, int slot, std::string_view keyword);

// getFitsInteger: the keyword's value as a signed decimal 32-bit integer;
// 0 when absent (no message) or not one (the not-found message). Lets window
// messages run once first. Fails: "... in function getFitsInteger", 0.
int32_t getFitsInteger(const ChosenImages& images, Ui& ui, int slot, std::string_view keyword);

// getFitsString: `wanted` upper-cased when the keyword's value token contains
// it, else empty (also when the keyword is absent). The token is not
// upper-cased: 'ra---tan' does not contain "TAN". Lets window messages run
// once first. Fails: "... in function getFitsString", empty.
std::string getFitsString(const ChosenImages& images, Ui& ui, int slot, std::string_view keyword,
                          std::string_view wanted);

// fitsKeywordPresent: true when a card has the keyword. Lets window messages
// run once first. Fails: "... in function fitsKeywordPresent", false.
bool fitsKeywordPresent(const ChosenImages& images, Ui& ui, int slot, std::string_view keyword);

}  // namespace vellumar
