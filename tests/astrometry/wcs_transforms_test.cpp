// The three transforms on hand-made solutions: the worked example, the
// reference point, right ascension across 0/360, the rotation as the mean of
// CROTA1 and CROTA2, the plain offset and the axis exchange, and arithmetic
// that must fail with a message instead of giving a position.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "astrometry/header_fixture.h"
#include "astrometry/wcs_transforms.h"
#include "core/headless_ui.h"

namespace vellumar {
namespace {

using testing::HeaderValues;
using testing::quoted;
using testing::with;

// Both coordinates travel together so that one EXPECT_EQ checks the pair through the defaulted
// comparison, and a failure shows x and y at once.
struct Pixel {
  int32_t x;
  int32_t y;
  bool operator==(const Pixel&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Pixel. Without it a failing comparison would dump the raw bytes of the struct.
void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

// The plate solution loaded from a header kept in the WCS slot.
struct Solved {
  // state and ui live as long as the object, which lets a test call several transforms on one
  // loaded solution and then read the messages they left. calc goes through the loaded parameters
  // in state.plate, while cd works from state.images alone.
  CalibrationState state;
  HeadlessUi ui;
  // Method 2 makes calc give FITS positions, method 1 array positions that are one less on both
  // axes. The result of loading is not checked, because headers in CD form and deliberately bad
  // ones pass through here too. Clearing the events last means that a later look at ui.messages()
  // concerns the transform alone; the failure tests compare that whole list.
  explicit Solved(const HeaderValues& header, bool sextractorMethod = true) {
    state.settings.calibrationMethod = sextractorMethod ? 2 : 1;
    testing::keepHeader(state, wcsIndex, header);
    loadWCS_KeyWords(state.plate, state.images, ui, wcsIndex);
    ui.clearEvents();
  }
  Pixel calc(float ra, float dec) {
    // -7 is no expected coordinate in these tests, so a call that leaves its outputs alone cannot
    // pass for a right answer.
    Pixel p{-7, -7};
    EXPECT_TRUE(CalcXYFromWCS(state.settings, state.images, state.plate, ui, wcsIndex, ra, dec, p.x, p.y))
        << ::testing::PrintToString(ui.messages());
    return p;
  }
  Pixel cd(float ra, float dec) {
    Pixel p{-7, -7};
    // getRaDECxy takes neither the settings nor the plate parameters, which is why the calibration
    // method cannot change what this returns.
    EXPECT_TRUE(getRaDECxy(state.images, ui, wcsIndex, ra, dec, p.x, p.y))
        << ::testing::PrintToString(ui.messages());
    return p;
  }
};

// The same header and star are used twice and only the method differs: 859 - 1 = 858 and 1001 - 1
// = 1000.
TEST(WorkedExample, CdeltFormGivesFitsOrArrayPositionsByMethod) {
  EXPECT_EQ(Solved(testing::workedExampleCdelt(), true).calc(180.1f, 45.0f), (Pixel{859, 1001}));
  EXPECT_EQ(Solved(testing::workedExampleCdelt(), false).calc(180.1f, 45.0f), (Pixel{858, 1000}));
}

// Loading with method 1 must not bring the minus one into the CD transform; both runs expect the
// FITS position.
TEST(WorkedExample, CdFormGivesFitsPositionsWhateverTheMethod) {
  EXPECT_EQ(Solved(testing::workedExampleCd(), true).cd(180.1f, 45.0f), (Pixel{859, 1001}));
  EXPECT_EQ(Solved(testing::workedExampleCd(), false).cd(180.1f, 45.0f), (Pixel{859, 1001}));
}

TEST(ReferencePoint, GivesTheReferencePixelRoundedTiesToEven) {
  // 1000.5 rounds to 1000 and 1001.5 to 1002; minus one, 999.5 and 1000.5
  // both round to 1000.
  const HeaderValues cdelt = with(testing::workedExampleCdelt(), "CRPIX2", "1001.5");
  // CRPIX1 keeps its 1000.5 and only CRPIX2 moves to 1001.5, which puts one tie on each side of an
  // even number: one rounds down, the other up.
  const HeaderValues cd = with(testing::workedExampleCd(), "CRPIX2", "1001.5");
  EXPECT_EQ(Solved(cdelt, true).calc(180.0f, 45.0f), (Pixel{1000, 1002}));
  // This line fixes the order of the steps: one is subtracted first and the result rounded after.
  // Rounding first would give 1000 - 1 = 999 and 1002 - 1 = 1001 instead of 1000 and 1000.
  EXPECT_EQ(Solved(cdelt, false).calc(180.0f, 45.0f), (Pixel{1000, 1000}));
  EXPECT_EQ(Solved(cd, false).cd(180.0f, 45.0f), (Pixel{1000, 1002}));
}

// A solution at the equator, 0.0005 degrees per pixel, reference pixel 1000.
HeaderValues equatorial(const std::string& crval1, const std::string& prefix) {
  // Values are the literal text of the cards, so a caller can choose the exact spelling of CRVAL1.
  // The first axis has a positive scale here, so x grows with right ascension.
  HeaderValues values = {{"CTYPE1", quoted("RA---TAN")},
                         {"CTYPE2", quoted("DEC--TAN")},
                         {"CRVAL1", crval1},
                         {"CRVAL2", "0.0"},
                         {"CRPIX1", "1000"},
                         {"CRPIX2", "1000"}};
  // Only the exact text "CDELT" selects this form; another prefix gives the CD matrix. Both
  // describe the same unrotated solution, so the two transforms can share their expected pixels.
  if (prefix == "CDELT") {
    values.insert(values.end(),
                  {{"CDELT1", "0.0005"}, {"CDELT2", "0.0005"}, {"CROTA1", "0"}, {"CROTA2", "0"}});
  } else {
    values.insert(values.end(), {{"CD1_1", "0.0005"}, {"CD1_2", "0"}, {"CD2_1", "0"}, {"CD2_2", "0.0005"}});
  }
  return values;
}

struct WrapCase {
  const char* name;
  const char* crval1;
  float ra;
  int32_t expectedX;  // 0.2 degrees = 400 pixels either side of 1000
};

class AcrossRightAscensionZero : public ::testing::TestWithParam<WrapCase> {};

// With the reference at 359.9 and the star at 0.1, the plain difference is -359.8 degrees, the
// same angle as +0.2. It must land at 1000 + 0.2 / 0.0005 = 1400, not hundreds of thousands of
// pixels to the left.
TEST_P(AcrossRightAscensionZero, BothTransformsSeeTheShortWay) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(Solved(equatorial(c.crval1, "CDELT")).calc(c.ra, 0.0f), (Pixel{c.expectedX, 1000}));
  EXPECT_EQ(Solved(equatorial(c.crval1, "CD")).cd(c.ra, 0.0f), (Pixel{c.expectedX, 1000}));
}

// The third case passes a negative right ascension, equal to 359.8, without folding it first. The
// last one crosses no boundary and serves as the control for the scale.
INSTANTIATE_TEST_SUITE_P(Fields, AcrossRightAscensionZero,
                         ::testing::Values(WrapCase{"referenceAt359_9StarAt0_1", "359.9", 0.1f, 1400},
                                           WrapCase{"referenceAt0_1StarAt359_9", "0.1", 359.9f, 600},
                                           WrapCase{"referenceAt0StarAtMinus0_2", "0.0", -0.2f, 600},
                                           WrapCase{"referenceAt180NoWrap", "180.0", 180.2f, 1400}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rotation, IsTheMeanOfCrota1AndCrota2) {
  // A star 0.1 degrees east of the reference on the equator: 200 pixels
  // along the first axis before the rotation by (10 + 20) / 2 = 15 degrees,
  // then (200 cos 15, -200 sin 15) = (193.2, -51.8).
  const HeaderValues rotated = with(with(equatorial("30.0", "CDELT"), "CROTA1", "10"), "CROTA2", "20");
  // Equal angles of 15 degrees must give the same pixel as 10 and 20, which ties the rotation to
  // the mean and not to one keyword or the sum.
  const HeaderValues same = with(with(equatorial("30.0", "CDELT"), "CROTA1", "15"), "CROTA2", "15");
  EXPECT_EQ(Solved(rotated).calc(30.1f, 0.0f), (Pixel{1193, 948}));
  EXPECT_EQ(Solved(same).calc(30.1f, 0.0f), (Pixel{1193, 948}));
  // Opposite angles cancel: no rotation at all.
  const HeaderValues cancelling = with(with(equatorial("30.0", "CDELT"), "CROTA1", "-10"), "CROTA2", "10");
  // Using just one of the two angles would turn the star by 10 degrees and give an x near 1000 +
  // 200 cos 10 = 1197, so 1200 proves that both are read.
  EXPECT_EQ(Solved(cancelling).calc(30.1f, 0.0f), (Pixel{1200, 1000}));
}

// The CRVAL texts are given per case because a header with declination first also lists its
// reference values in that order.
struct AxesCase {
  const char* name;
  const char* ctype1;
  const char* ctype2;
  const char* crval1;
  const char* crval2;
  Pixel expected;
};

class ProjectionByCtype : public ::testing::TestWithParam<AxesCase> {};

// Reference (10, 20) or exchanged, 0.001 degrees per pixel, reference pixel
// 500; a star 0.2 degrees east and 0.1 degrees north of the reference.
TEST_P(ProjectionByCtype, FollowsTheDocumentedFormulas) {
  const AxesCase& c = GetParam();
  const HeaderValues header = {{"CTYPE1", quoted(c.ctype1)},
                               {"CTYPE2", quoted(c.ctype2)},
                               {"CRVAL1", c.crval1},
                               {"CRVAL2", c.crval2},
                               {"CRPIX1", "500"},
                               {"CRPIX2", "500"},
                               {"CDELT1", "0.001"},
                               {"CDELT2", "0.001"},
                               {"CROTA1", "0"},
                               {"CROTA2", "0"}};
  // The star is passed as right ascension, then declination, whatever order the header's axes
  // have. With the default SExtractor method the results are FITS positions: 500 + 0.18782 / 0.001
  // = 687.8, rounded to 688.
  EXPECT_EQ(Solved(header).calc(10.2f, 20.1f), c.expected);
}

// The expected pixels tell the paths apart: 688 in x for the gnomonic projection, (700, 600) for
// plain offsets and (600, 700) for offsets with the axes exchanged. The lower-case names land on
// the last pair, so the match on TAN is case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Axes, ProjectionByCtype,
    ::testing::Values(
        // Gnomonic: xi = 0.18782, eta = 0.10011 degrees.
        AxesCase{"tanOnBothAxes", "RA---TAN", "DEC--TAN", "10", "20", {688, 600}},
        // Declination first: the reference values swap, xi still goes with axis 1.
        AxesCase{"tanWithDeclinationFirst", "DEC--TAN", "RA---TAN", "20", "10", {688, 600}},
        // Plain offsets in degrees, no cos(dec): 0.2 along axis 1.
        AxesCase{"tanOnFirstAxisOnly", "RA---TAN", "DEC--SIN", "10", "20", {700, 600}},
        // No TAN on the first axis: the declination offset goes with axis 1.
        AxesCase{"noTanOnFirstAxis", "RA---SIN", "DEC--TAN", "10", "20", {600, 700}},
        AxesCase{"lowerCaseTanIsNotTan", "ra---tan", "dec--tan", "10", "20", {600, 700}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelToSky, ReferencePixelGivesTheReferenceValue) {
  struct Case {
    const char* crval1;
    float expectedRa;
  };
  for (const Case& c :
       {Case{"123.25", 123.25f}, Case{"360.0", 0.0f}, Case{"0.0", 0.0f}, Case{"-10.0", 350.0f}}) {
    // The reference values include 360 and -10 because the result has to be folded into 0 up to
    // but not including 360: they come back as 0 and 350.
    SCOPED_TRACE(c.crval1);
    Solved solved(with(with(testing::workedExampleCd(), "CRVAL1", c.crval1), "CRVAL2", "-33.5"));
    float ra = -1;
    float dec = -1;
    ASSERT_TRUE(getXY_RaDec(solved.state.images, solved.ui, wcsIndex, 1000.5f, 1000.5f, ra, dec));
    // The right ascensions are compared exactly, which works because the chosen values have exact
    // 32-bit representations. The declination is allowed a few units in the last place.
    EXPECT_EQ(ra, c.expectedRa);
    EXPECT_FLOAT_EQ(dec, -33.5f);
  }
}

TEST(PixelToSky, StaysInTheFirstTurnJustWestOfZero) {
  Solved solved(equatorial("0.0", "CD"));
  float ra = -1;
  float dec = -1;
  ASSERT_TRUE(getXY_RaDec(solved.state.images, solved.ui, wcsIndex, 800.0f, 1000.0f, ra, dec));
  // Pixel 800 lies 200 pixels below the reference, so the offset is -200 x 0.0005 = -0.1 degrees
  // and must show as 359.9. Floats near 360 are about 3e-5 apart, hence the wider tolerance than
  // for the declination.
  EXPECT_NEAR(ra, 359.9f, 1e-4);
  EXPECT_NEAR(dec, 0.0f, 1e-6);
}

// --- arithmetic that cannot give a position ---

struct FailureCase {
  const char* name;
  HeaderValues header;
  float ra;
  float dec;
  // The complete message is compared, including the name of the transform that failed.
  std::string message;
};

class CdTransformFailure : public ::testing::TestWithParam<FailureCase> {};

// 11 and 22 are marks: a transform that stored a partial result before failing would overwrite
// them. Comparing the whole message list also demands exactly one message per failure.
TEST_P(CdTransformFailure, ShowsTheErrorAndLeavesThePositionAlone) {
  const FailureCase& c = GetParam();
  Solved solved(c.header);
  int32_t x = 11;
  int32_t y = 22;
  EXPECT_FALSE(getRaDECxy(solved.state.images, solved.ui, wcsIndex, c.ra, c.dec, x, y));
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 22);
  EXPECT_EQ(solved.ui.messages(), std::vector<std::string>{c.message});
}

// A scale of 1E-30 degrees per pixel puts a star a fraction of a degree away at more than 1E28
// pixels, far beyond a 32-bit integer. The product of two such scales, 1E-60, is below the range
// of a 32-bit float, yet the expected error is the invalid conversion and not a division by zero.
INSTANTIATE_TEST_SUITE_P(
    BadSolutions, CdTransformFailure,
    ::testing::Values(
        FailureCase{"singularMatrix",
                    with(with(testing::workedExampleCd(), "CD1_2", "-0.0005"), "CD2_1", "0.0005"), 180.1f,
                    45.0f, "Floating point division by zero... in function getRaDECxy."},
        FailureCase{"zeroMatrix", with(testing::workedExampleCd(), "CD1_1", "0"), 180.1f, 45.0f,
                    "Floating point division by zero... in function getRaDECxy."},
        FailureCase{"positionBeyondTheIntegerRange",
                    with(with(testing::workedExampleCd(), "CD1_1", "-1E-30"), "CD2_2", "1E-30"), 180.1f,
                    45.0f, "Invalid floating point operation... in function getRaDECxy."},
        FailureCase{"starNotANumber", testing::workedExampleCd(), 180.1f,
                    std::numeric_limits<float>::quiet_NaN(),
                    "Invalid floating point operation... in function getRaDECxy."}),
    [](const auto& info) { return std::string(info.param.name); });

class CdeltTransformFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CdeltTransformFailure, ShowsTheErrorAndLeavesThePositionAlone) {
  const FailureCase& c = GetParam();
  Solved solved(c.header);
  int32_t x = 11;
  int32_t y = 22;
  EXPECT_FALSE(CalcXYFromWCS(solved.state.settings, solved.state.images, solved.state.plate, solved.ui,
                             wcsIndex, c.ra, c.dec, x, y));
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 22);
  EXPECT_EQ(solved.ui.messages(), std::vector<std::string>{c.message});
}

// One bad scale is enough to fail the position, whichever axis it belongs to. The NaN is in the
// right ascension here and in the declination in the CD cases, so both arguments are covered.
INSTANTIATE_TEST_SUITE_P(
    BadSolutions, CdeltTransformFailure,
    ::testing::Values(FailureCase{"zeroCdelt", with(testing::workedExampleCdelt(), "CDELT2", "0"), 180.1f,
                                  45.0f, "Floating point division by zero... in function CalcXYFromWCS."},
                      FailureCase{"positionBeyondTheIntegerRange",
                                  with(testing::workedExampleCdelt(), "CDELT1", "1E-30"), 180.1f, 45.0f,
                                  "Invalid floating point operation... in function CalcXYFromWCS."},
                      FailureCase{"starNotANumber", testing::workedExampleCdelt(),
                                  std::numeric_limits<float>::quiet_NaN(), 45.0f,
                                  "Invalid floating point operation... in function CalcXYFromWCS."}),
    [](const auto& info) { return std::string(info.param.name); });

// Sharing the suite name with the parameterized tests is possible because GoogleTest registers
// those under the prefix BadSolutions/.
TEST(CdeltTransformFailure, InfiniteParameterShowsTheOverflow) {
  // A parameter set that lost a value to overflow (the header reader keeps
  // such values out, so it is set here directly).
  struct Case {
    const char* name;
    // A plain function pointer suffices since the lambdas capture nothing. The parameter arrays
    // are indexed by axis number, starting at 1.
    void (*spoil)(CalibrationState&);
    const char* message;
  };
  const Case cases[] = {
      {"rotation", [](CalibrationState& s) { s.plate.crota[1] = -std::numeric_limits<float>::infinity(); },
       "Floating point overflow... in function CalcXYFromWCS."},
      {"reference", [](CalibrationState& s) { s.plate.crval[2] = std::numeric_limits<float>::infinity(); },
       "Invalid floating point operation... in function CalcXYFromWCS."},
      {"referencePixel",
       [](CalibrationState& s) { s.plate.crpix[1] = std::numeric_limits<float>::infinity(); },
       "Floating point overflow... in function CalcXYFromWCS."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Solved solved(testing::workedExampleCdelt());
    // The parameter is spoiled after Solved has loaded the header; done earlier, loading would put
    // the header's value back.
    c.spoil(solved.state);
    int32_t x = 11;
    int32_t y = 22;
    EXPECT_FALSE(CalcXYFromWCS(solved.state.settings, solved.state.images, solved.state.plate, solved.ui,
                               wcsIndex, 180.1f, 45.0f, x, y));
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(solved.ui.messages(), std::vector<std::string>{c.message});
  }
}

TEST(PixelToSkyFailure, PixelNotANumberShowsTheError) {
  Solved solved(testing::workedExampleCd());
  float ra = 1;
  float dec = 2;
  EXPECT_FALSE(getXY_RaDec(solved.state.images, solved.ui, wcsIndex, std::numeric_limits<float>::quiet_NaN(),
                           20.0f, ra, dec));
  // As for the pixel outputs, a failure must leave the caller's sky position as it was.
  EXPECT_EQ(ra, 1.0f);
  EXPECT_EQ(dec, 2.0f);
  EXPECT_EQ(solved.ui.messages(),
            std::vector<std::string>{"Invalid floating point operation... in function getXY_RaDec."});
}

// Keyword values a plate solver would never write: whatever the header
// reader makes of them, each transform shows a message and nothing crashes.
TEST(BadKeywordValues, ShowAMessageAndNeverCrash) {
  // 1E39 lies above the largest 32-bit float, about 3.4E38, while 3E38 still fits. 1E-50 is below
  // the smallest one and becomes zero when narrowed.
  for (const char* value : {"-1E39", "1E39", "NaN", "inf", "1E-50", "3E38"}) {
    for (const char* keyword : {"CD1_1", "CD2_2", "CRVAL1", "CRPIX2"}) {
      SCOPED_TRACE(::testing::Message() << keyword << " = " << value);
      Solved solved(with(testing::workedExampleCd(), keyword, value));
      int32_t x = 0;
      int32_t y = 0;
      float ra = 0;
      float dec = 0;
      // Both transforms run before anything is checked and report to the same ui, so a message
      // from either one satisfies the checks below.
      const bool toPixel = getRaDECxy(solved.state.images, solved.ui, wcsIndex, 180.1f, 45.0f, x, y);
      const bool toSky = getXY_RaDec(solved.state.images, solved.ui, wcsIndex, 1.0f, 1.0f, ra, dec);
      const std::string v = value;
      if (v == "1E-50" || v == "3E38") {
        // Finite 32-bit values: a position or a clear failure, never garbage.
        if (toSky) {
          EXPECT_TRUE(std::isfinite(ra) && ra >= 0.0f && ra < 360.0f);
          EXPECT_TRUE(std::isfinite(dec));
        }
        // The success flags and the messages must agree: a transform that returns false without a
        // message fails here.
        if (!toPixel || !toSky) {
          EXPECT_FALSE(solved.ui.messages().empty());
        }
      } else {
        EXPECT_FALSE(solved.ui.messages().empty());
      }
    }
  }
}

}  // namespace
}  // namespace vellumar
