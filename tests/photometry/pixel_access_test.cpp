#include <gtest/gtest.h>

#include "photometry/pixel_access.h"
#include "photometry_fixture.h"

namespace vellumar {
namespace {

using testing::makeImage;
using testing::setPixel;

const char* const readErrorText =
    "Range check error\nIn function getPixelValues.\n"
    "The FITS files may not all have the same bits/pixel.\n"
    "The FITS files may not all be the same size.";

TEST(GetPixelValues, ReadsByRowTimesRedWidthAndRaisesNegativesToZero) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 4, 3);
  setPixel(state, greenIndex, 3, 2, 77);
  setPixel(state, blueIndex, 1, 1, -5);
  EXPECT_EQ(getPixelValues(state.run, state.images, state.pixels, ui, 3, 2, greenIndex), 77);
  EXPECT_EQ(getPixelValues(state.run, state.images, state.pixels, ui, 1, 1, blueIndex), 0);
  // Only the element index is guarded: column 4 of row 0 is element 4, the
  // first pixel of row 1.
  setPixel(state, redIndex, 0, 1, 9);
  EXPECT_EQ(getPixelValues(state.run, state.images, state.pixels, ui, 4, 0, redIndex), 9);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_FALSE(state.run.pixelReadError);
}

struct BadRead {
  const char* name;
  int x, y, channel;
  bool unloadGreen;
};

class GetPixelValuesOutside : public ::testing::TestWithParam<BadRead> {};

TEST_P(GetPixelValuesOutside, ReportsOnceRestoresTheCursorAndGivesMinus10000) {
  const BadRead& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 4, 3);
  if (c.unloadGreen) state.pixels.imageData[greenIndex].clear();
  ui.setBusyCursor(true);
  EXPECT_EQ(getPixelValues(state.run, state.images, state.pixels, ui, c.x, c.y, c.channel), -10000);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], readErrorText);
  EXPECT_TRUE(state.run.pixelReadError);
  EXPECT_FALSE(ui.busyCursor());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetPixelValuesOutside,
    ::testing::Values(BadRead{"NegativeIndex", -1, 0, redIndex, false},
                      BadRead{"IndexEqualToLength", 0, 3, redIndex, false},
                      BadRead{"FarBeyondTheInt32Product", 2000000000, 2000000000, redIndex, false},
                      BadRead{"ChannelNotLoaded", 0, 0, greenIndex, true},
                      BadRead{"ChannelZero", 0, 0, 0, false}, BadRead{"ChannelFour", 0, 0, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckPixelBlock, AcceptsARectangleOnlyWhenItsFirstAndLastElementsAreInside) {
  CalibrationState state;
  makeImage(state, 10, 8);
  EXPECT_TRUE(checkPixelBlock(state.images, state.pixels, redIndex, 0, 0, 9, 7).inside());
  EXPECT_FALSE(checkPixelBlock(state.images, state.pixels, redIndex, -1, 0, 2, 2).inside());
  EXPECT_FALSE(checkPixelBlock(state.images, state.pixels, redIndex, 0, 0, 10, 7).inside());
  EXPECT_TRUE(checkPixelBlock(state.images, state.pixels, redIndex, 8, 0, 10, 6)
                  .inside());  // wraps like the plain index
  state.pixels.imageData[blueIndex].resize(79);
  EXPECT_FALSE(checkPixelBlock(state.images, state.pixels, blueIndex, 0, 0, 9, 7).inside());
}

}  // namespace
}  // namespace vellumar
