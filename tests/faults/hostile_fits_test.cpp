// Hostile FITS files, each chosen as the plate-solved image and as all three
// colour images of a Classic calibration: headers whose sizes claim far more
// data than the file holds or overflow 32 bits, offsets and values beyond
// any pixel, NaN and infinity in the data and in the keywords. Every row must
// end in its clear message, without a crash, a hang or a huge allocation
// (the Sanitize build turns each of those into a failure).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/headless_ui.h"
#include "fits/fits_header.h"
#include "hostile_calibration.h"
#include "support/fits_writer.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

// Big-endian bytes of 32-bit floats, padded with zero bytes to whole records.
std::string floatRecords(const std::vector<float>& values) {
  std::string bytes;
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
  }
  bytes.resize((bytes.size() + 2879) / 2880 * 2880, '\0');
  return bytes;
}

// One record of 16-bit values 0x1234.
std::string shortRecord() {
  std::string bytes;
  for (int i = 0; i < 1440; ++i) bytes += "\x12\x34";
  return bytes;
}

struct HostileRow {
  const char* name;
  std::vector<std::string> cards;  // after SIMPLE, before the plate solution and END
  std::string data;                // bytes after the header
  // Texts that must each begin one of the messages, in this order.
  std::vector<std::string> messageStarts;
  bool plateSolved = true;  // the plate-solved image is accepted
};

std::ostream& operator<<(std::ostream& out, const HostileRow& row) { return out << row.name; }

std::string fileOf(const HostileRow& row) {
  std::vector<std::string> cards = {card("SIMPLE", "T")};
  cards.insert(cards.end(), row.cards.begin(), row.cards.end());
  for (const auto& c : plateSolutionCards(48.0, 32.0)) {
    // A row may replace a plate-solution card by giving its keyword first.
    bool replaced = false;
    for (const auto& own : row.cards) replaced = replaced || own.substr(0, 8) == c.substr(0, 8);
    if (!replaced) cards.push_back(c);
  }
  cards.push_back(card("END"));
  return headerRecords(cards) + row.data;
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

class HostileFits : public ::testing::TestWithParam<HostileRow> {};

TEST_P(HostileFits, EndsInItsMessage) {
  const HostileRow& row = GetParam();
  ScratchFolder folder;
  auto image = folder.file("hostile.fit");
  writeFile(image, fileOf(row));
  CalibrationOutcome outcome = calibrateOnImage(folder.path(), image);
  std::string shown;
  for (const auto& m : outcome.messages) shown += "[" + m + "]\n";
  SCOPED_TRACE("messages shown:\n" + shown);
  EXPECT_EQ(outcome.calibrateEnabled, row.plateSolved);
  EXPECT_FALSE(outcome.calibrated);
  size_t next = 0;
  for (const auto& start : row.messageStarts) {
    while (next < outcome.messages.size() && outcome.messages[next].rfind(start, 0) != 0) ++next;
    EXPECT_LT(next, outcome.messages.size()) << "no message beginning \"" << start << "\" in order";
    ++next;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFits,
    ::testing::Values(
        HostileRow{"SizeClaimsFarMoreDataThanTheFileHolds",
                   {card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "60000"), card("NAXIS2", "40000"),
                    card("BZERO", "32768")},
                   shortRecord(),
                   {"Range check error\nIn function getPixelValues."}},
        HostileRow{"PixelCountOverflows32Bits",
                   {card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "70000"), card("NAXIS2", "70000"),
                    card("BZERO", "32768")},
                   shortRecord(),
                   {"Range check error\nIn function getPixelValues."}},
        HostileRow{"TheLargestStatableSize",
                   {card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "2147483647"),
                    card("NAXIS2", "2147483647"), card("BZERO", "32768")},
                   shortRecord(),
                   {"Range check error\nIn function getPixelValues."}},
        HostileRow{"WidthBeyond32Bits",
                   {card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "3000000000"), card("NAXIS2", "64"),
                    card("BZERO", "32768")},
                   shortRecord(),
                   {"Keyword, NAXIS1, not found in the FITS header.", "Could not find the center of the image"}, false},
        HostileRow{"NegativeWidth",
                   {card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "-96"), card("NAXIS2", "64"),
                    card("BZERO", "32768")},
                   shortRecord(),
                   {"Could not find the center of the image", "function getCenterOfImage failed."}, false},
        HostileRow{"SixteenBitsWithAnOffsetOf1e30",
                   {card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "96"), card("NAXIS2", "64"),
                    card("BZERO", "1e30")},
                   // Any offset of 16-bit data is applied; the data end early.
                   shortRecord(),
                   {"Cannot read the pixels of "}},
        HostileRow{"NanInTheFloatData",
                   {card("BITPIX", "-32"), card("NAXIS", "2"), card("NAXIS1", "96"), card("NAXIS2", "64")},
                   floatRecords(std::vector<float>(96 * 64, nan)),
                   {"The red image has no pixel with a value: every one is NaN or infinite."}},
        HostileRow{"InfinityInTheFloatData",
                   {card("BITPIX", "-32"), card("NAXIS", "2"), card("NAXIS1", "96"), card("NAXIS2", "64")},
                   floatRecords(std::vector<float>(96 * 64, infinity)),
                   {"The red image has no pixel with a value: every one is NaN or infinite."}},
        HostileRow{"NanAsTheReferenceRightAscension",
                   {card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "96"), card("NAXIS2", "64"),
                    card("BZERO", "32768"), card("CRVAL1", "NaN")},
                   shortRecord(),
                   {"Keyword, CRVAL1, not found in the FITS header.", "Function loadWCS_KeyWords failed for the WCS File."}, false},
        HostileRow{"InfinityAsTheReferenceDeclination",
                   {card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "96"), card("NAXIS2", "64"),
                    card("BZERO", "32768"), card("CRVAL2", "1e39")},
                   shortRecord(),
                   {"The value 1e39 of keyword CRVAL2 is outside the 32-bit floating-point range... in function getFitsDouble", "Function loadWCS_KeyWords failed for the WCS File."}, false},
        HostileRow{"PixelScaleBelowTheSmallestFloat",
                   {card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "96"), card("NAXIS2", "64"),
                    card("BZERO", "32768"), card("CDELT1", "1e-60"), card("CDELT2", "1e-60")},
                   shortRecord(),
                   {"Range check error\nIn function getPixelValues."}}),
    [](const ::testing::TestParamInfo<HostileRow>& info) { return std::string(info.param.name); });

// Headers longer than any real one: a header is given up after 100000 cards
// without an END card, like a file that ends first (false, no message), so
// that a large file that is no FITS file is not read whole into memory.
struct LongHeaderRow {
  const char* name;
  size_t fillerCards;  // COMMENT cards between the size keywords and END
  bool accepted;
};

std::ostream& operator<<(std::ostream& out, const LongHeaderRow& row) { return out << row.name; }

class LongHeaders : public ::testing::TestWithParam<LongHeaderRow> {};

TEST_P(LongHeaders, AreReadUpToTheLongestHeaderAndGivenUpBeyond) {
  const LongHeaderRow& row = GetParam();
  ScratchFolder folder;
  std::vector<std::string> cards = {card("SIMPLE", "T"), card("BITPIX", "16"), card("NAXIS", "0")};
  cards.insert(cards.end(), row.fillerCards, card("COMMENT", "", "filler"));
  cards.push_back(card("END"));
  auto path = folder.file("long.fit");
  writeFile(path, headerRecords(cards));

  CalibrationState state;
  HeadlessUi ui;
  state.imageInfo[wcsIndex].fileName = path.string();
  EXPECT_EQ(loadFitsHeader(state, ui, wcsIndex), row.accepted);
  EXPECT_TRUE(ui.messages().empty());
  ASSERT_TRUE(state.fitsHeaders[wcsIndex].has_value());
  // Accepted: every card up to END. Refused: the whole records read, 2778.
  EXPECT_EQ(state.fitsHeaders[wcsIndex]->size(), row.accepted ? cards.size() : size_t(2778 * 36));
}

INSTANTIATE_TEST_SUITE_P(
    Cards, LongHeaders,
    ::testing::Values(LongHeaderRow{"EndAsTheHundredThousandthCard", 100000 - 4, true},
                      LongHeaderRow{"EndInTheLastRecordRead", 2778 * 36 - 4, true},
                      LongHeaderRow{"EndOneRecordTooLate", 2778 * 36, false},
                      LongHeaderRow{"AMillionCards", 1000000, false}),
    [](const ::testing::TestParamInfo<LongHeaderRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
