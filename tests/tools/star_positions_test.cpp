// Stars land where the plate solution in the header puts them: every
// catalogue position of the answer, projected by wcslib from the header
// cards, falls on the brightest pixel of its star, in the plate-solved image
// and (mirrored or not) in the colour images.
#include <gtest/gtest.h>

#include <cmath>

#include "field_fixture.h"
#include "fits_reading.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::PlateSolution;
using synthetic::StarKind;

// Column and row (from 0) of the brightest pixel within 3 pixels of (x, y).
std::pair<int, int> brightestNear(const ReadImage& image, int x, int y) {
  std::pair<int, int> best{x, y};
  double bestValue = -1e300;
  for (int cx = x - 3; cx <= x + 3; ++cx)
    for (int cy = y - 3; cy <= y + 3; ++cy) {
      if (cx < 0 || cy < 0 || cx >= image.width || cy >= image.height) continue;
      if (image.at(cx, cy) > bestValue) bestValue = image.at(cx, cy), best = {cx, cy};
    }
  return best;
}

struct PositionCase {
  const char* name;
  PlateSolution form;
  double ra, dec, rotation;
  bool eastLeft, mirror;
};
void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

class StarPositions : public ::testing::TestWithParam<PositionCase> {};

TEST_P(StarPositions, PeakWhereTheHeaderPlateSolutionProjectsTheCataloguePosition) {
  const PositionCase& c = GetParam();
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.plateSolution = c.form;
  o.centreRa = c.ra;
  o.centreDec = c.dec;
  o.rotation = c.rotation;
  o.eastLeft = c.eastLeft;
  o.mirrorRgb = c.mirror;
  o.noise = 0;
  const auto field = synthetic::generateField(o, scratch.path());
  const ReadImage wcsImage = readImage(field.wcs);
  const ReadImage red = readImage(field.red);
  const ReadImage blue = readImage(field.blue);
  HeaderWcs plate(wcsImage);
  HeaderWcs redOwn(red);  // the red image's own plate solution
  HeaderWcs blueOwn(blue);

  int checked = 0;
  for (const auto& star : field.stars) {
    if (star.kind == StarKind::OffImage) {
      const auto [x, y] = plate.toPixel(star.ra, star.dec);
      // At least 15 pixels off an edge (array positions are FITS ones less 1).
      EXPECT_TRUE(x - 1 < -14.99 || x - 1 > o.width - 1 + 14.99 || y - 1 < -14.99 ||
                  y - 1 > o.height - 1 + 14.99)
          << "off-image star at " << x << ", " << y;
      continue;
    }
    if (star.kind == StarKind::Crowded) continue;  // its brighter neighbour may outshine it
    if (star.kind == StarKind::OffMagnitude && star.vMag < o.magMin) continue;  // saturated: a flat top
    const auto [fx, fy] = plate.toPixel(star.ra, star.dec);
    const int x = static_cast<int>(std::lround(fx - 1)), y = static_cast<int>(std::lround(fy - 1));
    // A star centred on a pixel edge may peak on either side of it.
    const bool onEdge =
        std::abs(std::abs(fx - 1 - x) - 0.5) < 0.02 || std::abs(std::abs(fy - 1 - y) - 0.5) < 0.02;
    if (onEdge || x < 3 || y < 3 || x >= o.width - 3 || y >= o.height - 3) continue;
    const int rgbY = c.mirror ? o.height - 1 - y : y;
    EXPECT_EQ(brightestNear(wcsImage, x, y), std::make_pair(x, y)) << kindName(star.kind);
    EXPECT_EQ(brightestNear(red, x, rgbY), std::make_pair(x, rgbY)) << kindName(star.kind);
    EXPECT_EQ(brightestNear(blue, x, rgbY), std::make_pair(x, rgbY)) << kindName(star.kind);
    const auto [rx, ry] = redOwn.toPixel(star.ra, star.dec);
    EXPECT_NEAR(rx - 1, fx - 1, 1e-6);
    EXPECT_NEAR(ry - 1, c.mirror ? o.height - fy : fy - 1, 1e-6);
    EXPECT_NEAR(blueOwn.toPixel(star.ra, star.dec).second, ry, 1e-6);
    ++checked;
  }
  EXPECT_GE(checked, 20);
}

INSTANTIATE_TEST_SUITE_P(
    EachPlateSolution, StarPositions,
    ::testing::Values(
        PositionCase{"CdeltUnrotated", PlateSolution::CdeltCrota, 150.0, 30.0, 0.0, true, false},
        PositionCase{"CdeltRotatedEastRight", PlateSolution::CdeltCrota, 210.0, -45.0, 25.0, false, false},
        PositionCase{"CdMatrixRotated", PlateSolution::CdMatrix, 10.0, 60.0, -40.0, true, false},
        PositionCase{"CdMatrixMirrored", PlateSolution::CdMatrix, 150.0, 30.0, 10.0, true, true},
        PositionCase{"CdeltMirrored", PlateSolution::CdeltCrota, 150.0, 30.0, 0.0, true, true},
        PositionCase{"AcrossRightAscensionZero", PlateSolution::CdeltCrota, 359.97, 2.0, 0.0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StarPositions, RightAscensionsAcrossZeroAreWrittenFrom0To360) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.centreRa = 359.97;  // the field spans about 0.08 degrees
  const auto field = synthetic::generateField(o, scratch.path());
  int below = 0, above = 0;
  for (const auto& star : field.stars) {
    EXPECT_GE(star.ra, 0.0);
    EXPECT_LT(star.ra, 360.0);
    (star.ra < 180 ? below : above)++;
  }
  EXPECT_GT(below, 0);
  EXPECT_GT(above, 0);
}

TEST(StarPositions, StarListAgreesWithTheProjectionAndTheMirror) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.mirrorRgb = true;
  const auto field = synthetic::generateField(o, scratch.path());
  HeaderWcs plate(readImage(field.wcs));
  for (const auto& star : field.stars) {
    const auto [x, y] = plate.toPixel(star.ra, star.dec);
    EXPECT_NEAR(star.wcsX, x, 1e-6);
    EXPECT_NEAR(star.wcsY, y, 1e-6);
    EXPECT_NEAR(star.rgbX, x - 1, 1e-6);
    EXPECT_NEAR(star.rgbY, o.height - y, 1e-6);  // row h - 1 - (y - 1)
  }
}

}  // namespace
}  // namespace vellumar::testing
