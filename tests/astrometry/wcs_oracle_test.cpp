// The transforms against wcslib, an independent implementation of the FITS
// WCS standard, over families of generated TAN plate solutions: CD-matrix and
// CDELT/CROTA forms, any rotation, mirrored images, fields near right
// ascension 0/360 and at declinations up to +-80 degrees, stars across the
// whole image. wcslib reads the same header cards that the program keeps.
#include <gtest/gtest.h>
#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <stdexcept>

#include "astrometry/header_fixture.h"
#include "astrometry/wcs_transforms.h"
#include "core/headless_ui.h"

namespace vellumar {
namespace {

using testing::floatValue;
using testing::HeaderValues;
using testing::quoted;

struct Family {
  const char* name;
  double raMin, raMax;
  double decMin, decMax;
  double rotationMin, rotationMax;  // degrees
  bool mirrored;                    // CDELT1 positive: east to the right
};

// Test listings and failures name the family, not its bytes.
void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

struct Solution {
  int width, height;
  float crval1, crval2, crpix1, crpix2, cdelt1, cdelt2, rotation;
};

// The value of a 32-bit float, widened for wcslib. GCC 12's vectorizer may
// fold a narrowing to float and the widening back into nothing (C++ has only
// fast excess precision there), handing wcslib the unrounded double while the
// transform under test gets the float; the volatile store makes the rounding
// happen, so that both see the same number.
double widened(float value) {
  volatile float stored = value;
  return stored;
}

// One parsed wcslib solution, released at the end of its scope.
class Oracle {
 public:
  explicit Oracle(const std::vector<std::string>& cards) {
    std::string header;
    for (const std::string& c : cards) header += c;
    int nreject = 0;
    int status =
        wcspih(header.data(), static_cast<int>(cards.size()), WCSHDR_all, 0, &nreject, &nwcs_, &wcs_);
    if (status != 0 || nwcs_ < 1) throw std::runtime_error("wcslib did not parse the header");
    if (wcsset(wcs_) != 0) throw std::runtime_error("wcslib rejected the solution");
  }
  ~Oracle() { wcsvfree(&nwcs_, &wcs_); }
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  // A sky position as the transforms under test get it: 32-bit degrees.
  void skyToPixel(float ra, float dec, double& x, double& y) {
    double world[2] = {widened(ra), widened(dec)}, imgcrd[2], phi, theta, pixel[2];
    int stat = 0;
    if (wcss2p(wcs_, 1, 2, world, &phi, &theta, imgcrd, pixel, &stat) != 0)
      throw std::runtime_error("wcss2p");
    x = pixel[0];
    y = pixel[1];
  }
  void pixelToSky(double x, double y, double& ra, double& dec) {
    double pixel[2] = {x, y}, imgcrd[2], phi, theta, world[2];
    int stat = 0;
    if (wcsp2s(wcs_, 1, 2, pixel, imgcrd, &phi, &theta, world, &stat) != 0)
      throw std::runtime_error("wcsp2s");
    ra = world[0];
    dec = world[1];
  }

 private:
  int nwcs_ = 0;
  wcsprm* wcs_ = nullptr;
};

HeaderValues commonCards(const Solution& s) {
  return {{"NAXIS1", std::to_string(s.width)}, {"NAXIS2", std::to_string(s.height)},
          {"CTYPE1", quoted("RA---TAN")},      {"CTYPE2", quoted("DEC--TAN")},
          {"CRVAL1", floatValue(s.crval1)},    {"CRVAL2", floatValue(s.crval2)},
          {"CRPIX1", floatValue(s.crpix1)},    {"CRPIX2", floatValue(s.crpix2)}};
}

HeaderValues cdForm(const Solution& s) {
  // The usual conversion of a scale and rotation to the CD matrix.
  const double r = s.rotation * std::numbers::pi / 180.0;
  HeaderValues values = commonCards(s);
  values.insert(values.end(), {{"CD1_1", floatValue(static_cast<float>(s.cdelt1 * std::cos(r)))},
                               {"CD1_2", floatValue(static_cast<float>(-s.cdelt2 * std::sin(r)))},
                               {"CD2_1", floatValue(static_cast<float>(s.cdelt1 * std::sin(r)))},
                               {"CD2_2", floatValue(static_cast<float>(s.cdelt2 * std::cos(r)))}});
  return values;
}

HeaderValues cdeltForm(const Solution& s) {
  HeaderValues values = commonCards(s);
  values.insert(values.end(), {{"CDELT1", floatValue(s.cdelt1)},
                               {"CDELT2", floatValue(s.cdelt2)},
                               {"CROTA1", floatValue(s.rotation)},
                               {"CROTA2", floatValue(s.rotation)}});
  return values;
}

double wrappedDifference(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

constexpr int solutionsPerFamily = 50;
constexpr int starsPerSolution = 12;
// The CDELT transform keeps CRVAL in radians as a 32-bit float: up to 1.4e-5
// degrees off near RA 360, 0.05 pixels at the finest scale generated (1
// arcsecond per pixel). The CD transforms read degrees and lose nothing.
constexpr double cdeltPixelTolerance = 0.1;
constexpr double cdPixelTolerance = 1e-3;
constexpr double skyTolerance = 1e-4;  // degrees

class AgainstWcslib : public ::testing::TestWithParam<Family> {};

TEST_P(AgainstWcslib, TransformsLandOnWcslibsPositions) {
  const Family& family = GetParam();
  std::mt19937 random(20240611u + static_cast<unsigned>(std::string(family.name).size()));
  auto uniform = [&](double a, double b) { return a + (b - a) * (random() / 4294967296.0); };

  for (int n = 0; n < solutionsPerFamily; ++n) {
    Solution s{};
    s.width = static_cast<int>(uniform(1000, 4000));
    s.height = static_cast<int>(uniform(800, 3000));
    s.crval1 = static_cast<float>(std::fmod(uniform(family.raMin, family.raMax) + 360.0, 360.0));
    s.crval2 = static_cast<float>(uniform(family.decMin, family.decMax));
    s.crpix1 = static_cast<float>(s.width / 2.0 + uniform(-50, 50));
    s.crpix2 = static_cast<float>(s.height / 2.0 + uniform(-50, 50));
    const double scale = uniform(1.0, 5.0) / 3600.0;
    s.cdelt1 = static_cast<float>(family.mirrored ? scale : -scale);
    s.cdelt2 = static_cast<float>(scale * uniform(0.98, 1.02));
    s.rotation = static_cast<float>(uniform(family.rotationMin, family.rotationMax));
    SCOPED_TRACE(::testing::Message() << "solution " << n << ": crval (" << s.crval1 << ", " << s.crval2
                                      << "), rotation " << s.rotation << ", cdelt1 " << s.cdelt1);

    CalibrationState cdState;
    CalibrationState cdeltState;
    HeadlessUi ui;
    testing::keepHeader(cdState, wcsIndex, cdForm(s));
    testing::keepHeader(cdeltState, wcsIndex, cdeltForm(s));
    ASSERT_TRUE(loadWCS_KeyWords(cdeltState.plate, cdeltState.images, ui, wcsIndex));
    ASSERT_TRUE(cdeltState.plate.haveCDELT);
    Oracle cdOracle(testing::headerCards(cdForm(s)));
    Oracle cdeltOracle(testing::headerCards(cdeltForm(s)));

    for (int k = 0; k < starsPerSolution; ++k) {
      // The four corners first, then anywhere on the image.
      const double px = k < 4 ? (k % 2 ? s.width + 0.5 : 0.5) : uniform(0.5, s.width + 0.5);
      const double py = k < 4 ? (k / 2 ? s.height + 0.5 : 0.5) : uniform(0.5, s.height + 0.5);
      SCOPED_TRACE(::testing::Message() << "pixel (" << px << ", " << py << ")");

      // Sky to pixel through the CD matrix: FITS positions.
      double skyRa = 0;
      double skyDec = 0;
      cdOracle.pixelToSky(px, py, skyRa, skyDec);
      const float ra = static_cast<float>(skyRa);
      const float dec = static_cast<float>(skyDec);
      double expectedX = 0;
      double expectedY = 0;
      cdOracle.skyToPixel(ra, dec, expectedX, expectedY);
      int32_t x = 0;
      int32_t y = 0;
      ASSERT_TRUE(getRaDECxy(cdState.images, ui, wcsIndex, ra, dec, x, y));
      EXPECT_LE(std::fabs(x - expectedX), 0.5 + cdPixelTolerance) << "getRaDECxy x";
      EXPECT_LE(std::fabs(y - expectedY), 0.5 + cdPixelTolerance) << "getRaDECxy y";

      // Sky to pixel through CDELT and CROTA: FITS positions with SExtractor,
      // array positions (one less) without.
      cdeltOracle.skyToPixel(ra, dec, expectedX, expectedY);
      cdeltState.settings.calibrationMethod = 2;  // a SExtractor method
      ASSERT_TRUE(CalcXYFromWCS(cdeltState.settings, cdeltState.images, cdeltState.plate, ui, wcsIndex, ra,
                                dec, x, y));
      EXPECT_LE(std::fabs(x - expectedX), 0.5 + cdeltPixelTolerance) << "CalcXYFromWCS x";
      EXPECT_LE(std::fabs(y - expectedY), 0.5 + cdeltPixelTolerance) << "CalcXYFromWCS y";
      cdeltState.settings.calibrationMethod = 1;  // Classic
      ASSERT_TRUE(CalcXYFromWCS(cdeltState.settings, cdeltState.images, cdeltState.plate, ui, wcsIndex, ra,
                                dec, x, y));
      EXPECT_LE(std::fabs(x - (expectedX - 1)), 0.5 + cdeltPixelTolerance) << "CalcXYFromWCS array x";
      EXPECT_LE(std::fabs(y - (expectedY - 1)), 0.5 + cdeltPixelTolerance) << "CalcXYFromWCS array y";

      // Pixel to sky through the CD matrix.
      const float fx = static_cast<float>(px);
      const float fy = static_cast<float>(py);
      cdOracle.pixelToSky(widened(fx), widened(fy), skyRa, skyDec);
      float gotRa = -1;
      float gotDec = -1;
      ASSERT_TRUE(getXY_RaDec(cdState.images, ui, wcsIndex, fx, fy, gotRa, gotDec));
      EXPECT_GE(gotRa, 0.0f);
      EXPECT_LT(gotRa, 360.0f);
      EXPECT_LE(std::fabs(wrappedDifference(gotRa, skyRa)), skyTolerance) << "getXY_RaDec ra";
      EXPECT_LE(std::fabs(gotDec - skyDec), skyTolerance) << "getXY_RaDec dec";

      // Closure at the nearest pixel centre: pixel -> sky -> pixel gives the
      // same pixel back through either sky-to-pixel transform.
      const int32_t column = static_cast<int32_t>(std::lround(px));
      const int32_t row = static_cast<int32_t>(std::lround(py));
      ASSERT_TRUE(getXY_RaDec(cdState.images, ui, wcsIndex, static_cast<float>(column),
                              static_cast<float>(row), gotRa, gotDec));
      ASSERT_TRUE(getRaDECxy(cdState.images, ui, wcsIndex, gotRa, gotDec, x, y));
      EXPECT_EQ(x, column) << "closure through getRaDECxy";
      EXPECT_EQ(y, row) << "closure through getRaDECxy";
      cdeltState.settings.calibrationMethod = 2;  // a SExtractor method
      ASSERT_TRUE(CalcXYFromWCS(cdeltState.settings, cdeltState.images, cdeltState.plate, ui, wcsIndex, gotRa,
                                gotDec, x, y));
      EXPECT_EQ(x, column) << "closure through CalcXYFromWCS";
      EXPECT_EQ(y, row) << "closure through CalcXYFromWCS";
    }
    EXPECT_TRUE(ui.messages().empty()) << ::testing::PrintToString(ui.messages());
  }
}

INSTANTIATE_TEST_SUITE_P(PlateSolutions, AgainstWcslib,
                         ::testing::Values(Family{"anywhere", 0, 360, -80, 80, -180, 180, false},
                                           Family{"unrotated", 0, 360, -60, 60, 0, 0, false},
                                           Family{"mirrored", 0, 360, -80, 80, -180, 180, true},
                                           Family{"justBelowRa360", 359.0, 360.0, -70, 70, -180, 180, false},
                                           Family{"justAboveRa0", 0.0, 1.0, -70, 70, -180, 180, false},
                                           Family{"farNorth", 0, 360, 75, 80, -180, 180, false},
                                           Family{"farSouth", 0, 360, -80, -75, -180, 180, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar
