// The row-reversed copy of a FITS image that SExtractor measures mirrored
// colour images against: the source written by cfitsio, the copy compared
// byte for byte.
#include "fits/flipped_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "fits/fits_fixture.h"

namespace vellumar {
namespace {

using testing::FitsImage;
using testing::FitsTest;
using testing::readFile;

// Runs writeRowFlippedCopy on small FITS files in the scratch folder and compares what it wrote
// with its input at byte level. Inputs are either images written through the fixture's write() or
// headers put together card by card, where the test needs a shape or an error of its own choosing.
// Files are cut at multiples of 2880 bytes, the FITS record size, so that header and pixels can be
// judged separately. The last test passes input that must end in an OperationError.
class FlippedCopy : public FitsTest {
 protected:
  // The header records and the data of a file whose header is `records`
  // records long.
  static std::pair<std::string, std::string> split(const std::string& file, size_t records) {
    // Both calls need a file of at least `records` records; substr throws std::out_of_range for a
    // start beyond the end.
    return {file.substr(0, 2880 * records), file.substr(2880 * records)};
  }
};

TEST_F(FlippedCopy, ReversesTheRowsAndKeepsTheHeader) {
  // These are pixels of 2, 4, 1 and 8 bytes; the sign of BITPIX only marks floating point, hence
  // the abs() below.
  for (int bitpix : {16, -32, 8, -64}) {
    FitsImage image;
    image.bitpix = bitpix;
    image.width = 3;
    image.height = 4;
    // The values 10 to 21 fit every one of the formats and are all different, so no two rows can
    // be mistaken for each other.
    for (int i = 0; i < 12; ++i) image.stored.push_back(10 + i);
    image.keywords = {{"FILTER", std::string("Red"), ""}};
    auto source = write("source.fit", image);
    writeRowFlippedCopy(source, scratch.file("copy.fit"));

    auto [header, data] = split(readFile(source), 1);
    auto [copyHeader, copyData] = split(readFile(scratch.file("copy.fit")), 1);
    EXPECT_EQ(copyHeader, header) << bitpix;
    ASSERT_EQ(copyData.size(), 2880u) << "padded to one record";
    const size_t rowBytes = 3 * static_cast<size_t>(std::abs(bitpix) / 8);
    // With 16 bits a row has 6 bytes, so row 0 of the copy is compared with bytes 18 to 23 of the
    // source.
    for (size_t r = 0; r < 4; ++r)
      EXPECT_EQ(copyData.substr(r * rowBytes, rowBytes), data.substr((3 - r) * rowBytes, rowBytes)) << bitpix;
    EXPECT_EQ(copyData.substr(4 * rowBytes), std::string(2880 - 4 * rowBytes, '\0'));
  }
}

TEST_F(FlippedCopy, ReversesEachPlaneOfACube) {
  // Two planes of 2 x 2 written as one 2 x 4 image, then NAXIS made 3.
  std::string text = readFile(write("flat.fit", FitsImage{16, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8}, {}}));
  // Only the header is replaced; the 16 bytes of pixels and their padding are taken over from the
  // flat file.
  std::string cube = testing::headerRecords({testing::card("SIMPLE", "T"), testing::card("BITPIX", "16"),
                                             testing::card("NAXIS", "3"), testing::card("NAXIS1", "2"),
                                             testing::card("NAXIS2", "2"), testing::card("NAXIS3", "2"),
                                             testing::card("END")}) +
                     text.substr(2880);
  testing::writeFile(scratch.file("cube.fit"), cube);
  writeRowFlippedCopy(scratch.file("cube.fit"), scratch.file("copy.fit"));
  const std::string data = readFile(scratch.file("copy.fit")).substr(2880, 16);
  // FITS stores integers with the high byte first; the casts keep bytes from 0x80 up from being
  // sign-extended.
  auto value = [&](size_t i) {
    return (static_cast<unsigned char>(data[2 * i]) << 8) | static_cast<unsigned char>(data[2 * i + 1]);
  };
  std::vector<int> values;
  for (size_t i = 0; i < 8; ++i) values.push_back(value(i));
  // Rows change places within their plane only: 1 2 / 3 4 becomes 3 4 / 1 2. Reversing all four
  // rows at once would give 7 8 5 6 3 4 1 2.
  EXPECT_EQ(values, (std::vector<int>{3, 4, 1, 2, 7, 8, 5, 6}));
}

TEST_F(FlippedCopy, RefusesWhatIsNoImageOrTooShort) {
  auto source = write("source.fit", FitsImage{16, 3, 4, std::vector<double>(12, 1), {}});
  std::string text = readFile(source);
  struct Bad {
    const char* name;
    std::string content;
  };
  // "short" has its whole header but 10 of the 24 data bytes, and "noEnd" is a blank record
  // without an END card. The other two have a full data record, so their headers alone must cause
  // the refusal.
  const Bad bad[] = {
      {"short", text.substr(0, 2880 + 10)},
      {"noEnd", std::string(2880, ' ')},
      {"oneAxis", testing::headerRecords({testing::card("SIMPLE", "T"), testing::card("BITPIX", "16"),
                                          testing::card("NAXIS", "1"), testing::card("NAXIS1", "5"),
                                          testing::card("END")}) +
                      std::string(2880, '\0')},
      {"badBitpix", testing::headerRecords({testing::card("SIMPLE", "T"), testing::card("BITPIX", "12"),
                                            testing::card("NAXIS", "2"), testing::card("NAXIS1", "5"),
                                            testing::card("NAXIS2", "5"), testing::card("END")}) +
                        std::string(2880, '\0')},
  };
  for (const Bad& b : bad) {
    testing::writeFile(scratch.file("bad.fit"), b.content);
    EXPECT_THROW(writeRowFlippedCopy(scratch.file("bad.fit"), scratch.file("copy.fit")), OperationError)
        << b.name;
  }
  EXPECT_THROW(writeRowFlippedCopy(scratch.file("missing.fit"), scratch.file("copy.fit")), OperationError);
}

}  // namespace
}  // namespace vellumar
