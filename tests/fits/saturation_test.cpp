// Saturation levels: the format's largest value, a clipped plateau, the
// user's setting, and the test of a square of pixels.
#include "fits/saturation.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellumar {
namespace {

struct FormatCase {
  const char* name;
  int32_t fileType;
  int32_t bzero;
  bool pixInsight;
  int64_t level;     // in loaded pixel values
  double fileLevel;  // in the file's own units
};

class FormatLevel : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLevel, IsTheLargestValueTheFormatHolds) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(formatSaturationLevel(c.fileType, c.bzero, c.pixInsight), c.level);
  EXPECT_EQ(fileSaturationLevel(c.fileType, c.bzero, c.pixInsight), c.fileLevel);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatLevel,
    ::testing::Values(FormatCase{"Unsigned16Bzero32768", formatUnsigned16, 32768, false, 65535, 65535},
                      FormatCase{"Unsigned16Bzero32767", formatUnsigned16, 32767, false, 65534, 65534},
                      FormatCase{"Signed16", formatSigned16, 0, false, 32767, 32767},
                      FormatCase{"Integer32", formatInteger32, 0, false, 2147483647, 2147483647},
                      // Floats in ADU can hold any value; PixInsight's 0..1 are loaded x 65000.
                      FormatCase{"Float32", formatFloat32, 0, false, noSaturationLevel, 1e20},
                      FormatCase{"PixInsightFloat32", formatFloat32, 0, true, 65000, 1.0},
                      FormatCase{"Unsupported", formatUnsupported, 0, false, noSaturationLevel, 1e20}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlateauCase {
  const char* name;
  std::vector<int32_t> tops;  // values set over a sky of 1000 pixels at 100
  int64_t level;
};

class PlateauLevel : public ::testing::TestWithParam<PlateauCase> {};

TEST_P(PlateauLevel, TakesTheChannelsMaximumWhenSeveralPixelsReachIt) {
  std::vector<int32_t> pixels(1000, 100);
  for (size_t i = 0; i < GetParam().tops.size(); ++i) pixels[10 * i] = GetParam().tops[i];
  EXPECT_EQ(saturationLevel(65535, channelPeak(pixels.data(), pixels.size())), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlateauLevel,
    ::testing::Values(PlateauCase{"UniquePeakIsNoPlateau", {40000, 39000, 38000, 20000}, 65535},
                      PlateauCase{"ThreeAtTheMaximumAreNotYetOne", {40000, 40000, 40000, 20000}, 65535},
                      PlateauCase{"FourAtTheMaximumAre", {40000, 40000, 40000, 40000, 20000}, 40000},
                      // At most 1 % of the pixels: ten of a thousand, not eleven.
                      PlateauCase{"TenOfAThousand", std::vector<int32_t>(10, 40000), 40000},
                      PlateauCase{"ElevenOfAThousandIsTheSkyNotAPlateau", std::vector<int32_t>(11, 40000),
                                  65535},
                      PlateauCase{"FormatMaximumReached", {65535, 65535, 65535, 65535, 65535}, 65535}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlateauLevel, AFlatOrTwoValuedChannelHasNone) {
  std::vector<int32_t> flat(1000, 7);
  EXPECT_EQ(saturationLevel(noSaturationLevel, channelPeak(flat.data(), flat.size())), noSaturationLevel);
  // Floating-point data in 0..1 rounded to 0 and 1: a third of the image at 1.
  std::vector<int32_t> rounded(1000, 0);
  for (size_t i = 0; i < rounded.size(); i += 3) rounded[i] = 1;
  EXPECT_EQ(saturationLevel(noSaturationLevel, channelPeak(rounded.data(), rounded.size())),
            noSaturationLevel);
  EXPECT_EQ(saturationLevel(noSaturationLevel, channelPeak(nullptr, 0)), noSaturationLevel);
}

class Levels : public ::testing::Test {
 protected:
  Levels() {
    state.imageInfo[redIndex].naxis1 = 20;
    state.imageInfo[redIndex].naxis2 = 10;
    for (int c = redIndex; c <= blueIndex; ++c) {
      state.fileTypes[c] = formatUnsigned16;
      state.imageInfo[c].bzero = 32768;
      // 200 pixels and FITS padding after them, which must not count.
      state.imageData[c].assign(200, 100);
      state.imageData[c].resize(1440, 0);
    }
  }
  CalibrationState state;
};

TEST_F(Levels, ComeFromEachChannelsFormatAndPlateau) {
  for (int i = 0; i < 4; ++i) state.imageData[greenIndex][50 + i] = 30000;  // 4 of 200 pixels: 2 %
  for (int i = 0; i < 2; ++i) state.imageData[blueIndex][50 + i] = 30000;
  findSaturationLevels(state, false);
  EXPECT_EQ(state.saturationLevels[redIndex], 65535);
  // Four at the maximum, but more than 1 % of this tiny channel: no plateau.
  EXPECT_EQ(state.saturationLevels[greenIndex], 65535);
  EXPECT_EQ(state.saturationLevels[blueIndex], 65535);
  state.imageData[redIndex].assign(100000, 100);
  state.imageInfo[redIndex].naxis1 = 1000;
  state.imageInfo[redIndex].naxis2 = 100;
  for (int i = 0; i < 5; ++i) state.imageData[redIndex][500 + i] = 52000;
  findSaturationLevels(state, false);
  EXPECT_EQ(state.saturationLevels[redIndex], 52000);

  // A channel long enough to be searched in parts: the plateau's pixels lie
  // in different parts, one brighter pixel in another counts alone.
  state.imageInfo[redIndex].naxis1 = 1000;
  state.imageInfo[redIndex].naxis2 = 1000;
  state.imageData[redIndex].assign(1000000, 100);
  for (size_t at : {size_t{10}, size_t{20}, size_t{300000}, size_t{999990}, size_t{999999}})
    state.imageData[redIndex][at] = 52000;
  findSaturationLevels(state, false);
  EXPECT_EQ(state.saturationLevels[redIndex], 52000);
  state.imageData[redIndex][600000] = 52001;  // one pixel: no plateau
  findSaturationLevels(state, false);
  EXPECT_EQ(state.saturationLevels[redIndex], 65535);
}

TEST_F(Levels, TheUsersSettingStandsForEveryChannel) {
  state.saturationLevelSetting = 60000.5;
  findSaturationLevels(state, false);
  EXPECT_EQ(state.saturationLevels[blueIndex], 60001);
  state.saturationLevelSetting = 0.9;  // PixInsight data: in 0..1, loaded x 65000
  findSaturationLevels(state, true);
  EXPECT_EQ(state.saturationLevels[redIndex], 58500);
  state.imageData[greenIndex].clear();
  findSaturationLevels(state, false);
  EXPECT_EQ(state.saturationLevels[greenIndex], noSaturationLevel);
}

// Blank pixels have no value: they play no part in a channel's peak (its
// minimum, its share of pixels at the maximum), and never reach a level.
TEST_F(Levels, BlankPixelsNeitherMakeNorHideAPlateauNorReachALevel) {
  state.imageInfo[redIndex].naxis1 = 1000;
  state.imageInfo[redIndex].naxis2 = 1000;
  for (int c = redIndex; c <= blueIndex; ++c) {
    state.fileTypes[c] = formatFloat32;
    state.channelRanges[c] = ChannelRange{65535.0, 1.0, 1};
  }
  // Red: the first 300000 pixels blank (whole parts of the search), then a
  // sky with a plateau of five.
  state.imageData[redIndex].assign(1000000, 100);
  for (size_t i = 0; i < 300000; ++i) state.imageData[redIndex][i] = blankPixel;
  for (size_t i = 0; i < 5; ++i) state.imageData[redIndex][500000 + 7 * i] = 52000;
  // Green: 300 values, 4 of them at the maximum (more than 1 %), among blanks.
  state.imageData[greenIndex].assign(1000000, blankPixel);
  for (size_t i = 0; i < 300; ++i) state.imageData[greenIndex][1000 * i] = i < 4 ? 30000 : 100;
  // Blue: blanks only.
  state.imageData[blueIndex].assign(1000000, blankPixel);
  findSaturationLevels(state, false);
  EXPECT_EQ(state.saturationLevels[redIndex], 52000);
  EXPECT_EQ(state.saturationLevels[greenIndex], 65535);
  EXPECT_EQ(state.saturationLevels[blueIndex], 65535);

  // A level every value reaches: a square of blanks still holds none.
  state.saturationLevels = {0, INT32_MIN, noSaturationLevel, noSaturationLevel};
  EXPECT_FALSE(squareSaturated(state, 0, 0, 9, 9));
  EXPECT_TRUE(squareSaturated(state, 0, 300, 9, 309));
  state.channelRanges[redIndex].blankPixels = 0;  // the same values read as the lowest ones
  EXPECT_TRUE(squareSaturated(state, 0, 0, 9, 9));
}

TEST_F(Levels, ASquareIsSaturatedWhenAnyPixelOfAnyChannelReachesItsLevel) {
  state.saturationLevels = {0, 1000, 2000, 3000};
  state.imageData[blueIndex][5 * 20 + 7] = 3000;  // (7, 5)
  state.imageData[greenIndex][2 * 20 + 2] = 1999;
  EXPECT_TRUE(squareSaturated(state, 6, 4, 8, 6));
  EXPECT_TRUE(squareSaturated(state, 7, 5, 7, 5));
  EXPECT_FALSE(squareSaturated(state, 8, 5, 10, 9));
  EXPECT_FALSE(squareSaturated(state, 0, 0, 3, 3));  // 1999 stays below green's 2000
  // Squares reaching beyond the image are cut to it.
  EXPECT_TRUE(squareSaturated(state, -5, -5, 40, 40));
  EXPECT_FALSE(squareSaturated(state, 25, 12, 40, 40));
  state.saturationLevels[blueIndex] = noSaturationLevel;
  EXPECT_FALSE(squareSaturated(state, -5, -5, 40, 40));
}

}  // namespace
}  // namespace vellumar
