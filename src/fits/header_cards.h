// The pieces of a FITS header shared by the header reader, the filter test,
// the pixel loaders and the PixInsight copies: record and card sizes, the
// keyword and value token of a card, and reading header records up to the
// END card.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fits/raw_file.h"

namespace vellumar {

inline constexpr size_t fitsRecordBytes = 2880;
inline constexpr size_t fitsCardBytes = 80;
inline constexpr size_t fitsCardsPerRecord = fitsRecordBytes / fitsCardBytes;
// The most cards a header may have before its END card is given up for:
// far beyond any real header (those hold hundreds, rarely thousands), it
// keeps a large file that is no FITS file at all from being read whole
// into memory as cards, once per image slot.
inline constexpr size_t maxHeaderCards = 100000;

// ASCII letters upper-cased; other bytes unchanged.
std::string upperAscii(std::string_view text);

// Whether the card's keyword (its first 8 characters, blanks trimmed,
// upper-cased) is `upperKeyword`, compared in place: every keyword query
// scans the header card by card.
bool cardKeywordIs(std::string_view card, std::string_view upperKeyword);

// The card's value token: columns 11 to 79, blanks trimmed, cut before the
// first blank or "/". Quotes stay: 'RA---TAN' keeps both quote characters.
std::string_view cardValueToken(std::string_view card);

// Quiet readings of a kept header (nothing shown, no window messages run),
// for the code that decides what a header holds before the keyword queries
// speak: the first card with the keyword, its value token as a decimal
// number (sign, digits, point, E exponent; nothing when absent or not such a
// number), and a string value without its quotes and blanks, upper-cased.
const std::string* findCard(const std::vector<std::string>& cards, std::string_view upperKeyword);
std::optional<double> cardNumber(const std::vector<std::string>& cards, std::string_view upperKeyword);
std::optional<long long> cardInteger(const std::vector<std::string>& cards, std::string_view upperKeyword);
std::optional<std::string> cardString(const std::vector<std::string>& cards, std::string_view upperKeyword);

// True when the header holds any plate-solution keyword at all (CTYPEi,
// CRVALi, CRPIXi, CDELTi, CDi_j, PCi_j for the first two axes). Quiet.
bool holdsPlateSolutionKeywords(const std::vector<std::string>& cards);

// Which cards readHeaderRecords hands back.
enum class KeptCards {
  none,          // skip the header only
  upToEnd,       // every card up to and including the END card
  beforeEnd,     // every card before the END card
  wholeRecords,  // every card of every record read, END and its padding included
};

// Reads 2880-byte records from the file's current position until the record
// that holds the END card; the next read starts at the data. True when the
// END card was found; false when a record came back shorter than 2880 bytes
// first (the cards of the short record are not kept), or when maxHeaderCards
// cards passed without an END card (those cards are kept). Read errors raise
// OperationError.
bool readHeaderRecords(RawFileReader& file, KeptCards kept, std::vector<std::string>* cards);

}  // namespace vellumar
