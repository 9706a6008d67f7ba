// Header cards of an image written by the program: which cards of a chosen
// image's header carry over, which belong to the plate solution, and new or
// changed cards. Cards are 80-character texts; keywords compare upper-cased.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

// The card's keyword: its first 8 characters, blanks trimmed, upper-cased.
std::string cardKeyword(std::string_view card);

// Whether the keyword belongs to a plate solution: WCSAXES, CTYPEn, CUNITn,
// CRVALn, CRPIXn, CDELTn, CROTAn, CDi_j, PCi_j, PVi_m, PSi_m (each with an
// optional alternate-description letter), LONPOLE, LATPOLE, RADESYS,
// RADECSYS, EQUINOX, EPOCH, WCSNAME, and the SIP distortion terms (A_, B_,
// AP_, BP_ with their _ORDER and _DMAX).
bool isPlateSolutionKeyword(std::string_view keyword);

// The cards of a chosen image's header that a new image of other data keeps:
// every card before END except those describing the data's own storage
// (describesStorage: structure, scaling, checksums, compression, the third
// axis) and range (DATAMIN, DATAMAX), blank cards, the
// standard COMMENT cards that open a FITS header, and cards
// that a FITS writer would refuse (characters outside printable ASCII, a
// keyword of other characters than A-Z, 0-9, "-" and "_").
std::vector<std::string> carriedCards(const std::vector<std::string>& header);

// `cards` with their own plate-solution cards replaced by those of
// `solution` (cards of another header; its other cards are ignored), in
// their order, at the place of the first card replaced (at the end when
// `cards` had none).
std::vector<std::string> withPlateSolutionOf(const std::vector<std::string>& cards,
                                             const std::vector<std::string>& solution);

// An image extension's header with the plate solution of the file's primary
// header, when the extension holds none (holdsPlateSolutionKeywords) and the
// primary holds one (the pixels of an HST "_wcs.fits" lie in an extension,
// their plate solution in the primary header): the primary's plate-solution
// cards (isPlateSolutionKeyword) that the extension lacks, put before its END
// card. Otherwise the extension's cards as they are.
std::vector<std::string> withPrimaryPlateSolution(std::vector<std::string> extension,
                                                  const std::vector<std::string>& primary);

// The plate-solution cards of `cards` changed to describe the same sky on
// an image whose rows are stored in reverse order (row r holds row
// height + 1 - r, FITS rows from 1): CRPIX2 mirrored, the second column of
// the CD or PC matrix negated, or CDELT2 negated when there is no matrix.
// Alternate descriptions are dropped. Nothing when the solution cannot be
// mirrored this way (SIP distortion terms, no CRPIX2).
std::optional<std::vector<std::string>> mirroredPlateSolution(const std::vector<std::string>& cards,
                                                              int height);

// A card KEYWORD = 'text' / comment, for a string value (the text padded
// to 8 characters, quotes in it doubled, the comment after column 31 as
// cfitsio writes it).
std::string stringCard(std::string_view keyword, std::string_view text, std::string_view comment = "");

// A card KEYWORD = value / comment for a real value, written with up to 15
// significant digits, "." as the decimal point and "E" for the exponent.
std::string realCard(std::string_view keyword, double value, std::string_view comment = "");

// `cards` with the first card of the keyword replaced by `card`, or `card`
// added at the end when there is none.
std::vector<std::string> withCard(std::vector<std::string> cards, const std::string& card);

// `cards` without any card of the keyword.
std::vector<std::string> withoutKeyword(std::vector<std::string> cards, std::string_view keyword);

}  // namespace vellumar
