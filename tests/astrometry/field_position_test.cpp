// The field position: the query part vizierPosition, the sexagesimal labels,
// the clipboard, the dead-zone default and the search radius.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "astrometry/field_position.h"
#include "astrometry/header_fixture.h"
#include "astrometry/wcs_transforms.h"
#include "core/errors.h"
#include "core/headless_ui.h"
#include "core/number_text.h"

namespace vellumar {
namespace {

using testing::HeaderValues;
using testing::quoted;
using testing::with;
using testing::without;

// Values are header text, so a test can pass forms such as "-0.0" or "-1E30" exactly as a file
// would hold them. The default 4000 by 3000 image puts the reference pixel at (2000.5, 1500.5),
// and 0.000277778 degrees times 3600 makes one arc second a pixel, unrotated.
HeaderValues field(const std::string& crval1, const std::string& crval2, int width = 4000,
                   int height = 3000) {
  return {{"NAXIS1", std::to_string(width)},
          {"NAXIS2", std::to_string(height)},
          {"CTYPE1", quoted("RA---TAN")},
          {"CTYPE2", quoted("DEC--TAN")},
          {"CRVAL1", crval1},
          {"CRVAL2", crval2},
          // The reference pixel in the middle, where the query is centred.
          {"CRPIX1", testing::floatValue((width + 1) / 2.0f)},
          {"CRPIX2", testing::floatValue((height + 1) / 2.0f)},
          {"CDELT1", "-0.000277778"},
          {"CDELT2", "0.000277778"},
          {"CROTA1", "0"},
          {"CROTA2", "0"}};
}

// Keeps a header in one slot and reads the plate solution from it, all in the constructor. A test
// that wants other state must change it after construction, since loading has already run by then.
struct Field {
  CalibrationState state;
  HeadlessUi ui;
  explicit Field(const HeaderValues& header, int slot = wcsIndex) {
    // The header goes into the slot first, because the keywords are then loaded from that same
    // slot.
    testing::keepHeader(state, slot, header);
    loadWCS_KeyWords(state.plate, state.images, ui, slot);
  }
};

// One position as header text, with the query and labels it must give. The coordinates stay text
// because they pass through the header reader and its 32-bit floats, which show in the expected
// digits: 123.4575 comes back as 123.457497.
struct CentreCase {
  const char* name;
  const char* crval1;
  const char* crval2;
  const char* query;
  const char* raLabel;
  const char* decLabel;
};

class CentreOfImage : public ::testing::TestWithParam<CentreCase> {};

// The clipboard must hold the two labels exactly as shown, joined by one space, and a success must
// raise no message.
TEST_P(CentreOfImage, WritesQueryLabelsAndClipboard) {
  const CentreCase& c = GetParam();
  Field f(field(c.crval1, c.crval2));
  ASSERT_TRUE(getCenterOfImage(f.state.images, f.state.plate, f.ui, wcsIndex));
  EXPECT_EQ(f.state.plate.vizierPosition, c.query);
  EXPECT_EQ(f.ui.text(Control::raLabel), c.raLabel);
  EXPECT_EQ(f.ui.text(Control::decLabel), c.decLabel);
  EXPECT_EQ(f.ui.clipboard(), std::string(c.raLabel) + " " + c.decLabel);
  EXPECT_TRUE(f.ui.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Centres, CentreOfImage,
    ::testing::Values(
        CentreCase{"zeroZero", "0.0", "0.0", "&-c=0.000000+0.000000", "00:00:00", "00:00:00"},
        CentreCase{"northernField", "123.456787", "12.345678", "&-c=123.456787+12.345678", "08:13:49.6",
                   "12:20:44.4"},
        CentreCase{"hoursWithOneDecimal", "123.4575", "45", "&-c=123.457497+45.000000", "08:13:49.8",
                   "45:00:00"},
        CentreCase{"southernField", "10.5", "-5.25", "&-c=10.500000-5.250000", "00:42:00", "-05:15:00"},
        CentreCase{"halfDegreeSouth", "10.5", "-0.5", "&-c=10.500000-0.500000", "00:42:00", "-00:30:00"},
        // Rounds to zero at six decimals: the query still carries a sign.
        CentreCase{"justSouthOfTheEquator", "200", "-0.0000001", "&-c=200.000000+0.000000", "13:20:00",
                   "-00:00:00.00036"},
        CentreCase{"negativeZeroIsNorth", "200", "-0.0", "&-c=200.000000+0.000000", "13:20:00", "00:00:00"},
        // 89.9 kept as a 32-bit float is 89.9000015: its seconds show.
        CentreCase{"nearlyRa360", "359.99", "89.9", "&-c=359.989990+89.900002", "23:59:57.6",
                   "89:54:00.0055"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whichever slot is asked for, both records get the size and centre. Here the header stands in the
// red slot alone, so the WCS record can only have been filled from there.
TEST(CentreOfImage, FillsTheRedAndWcsRecordsFromTheGivenSlot) {
  Field f(field("83.6", "-5.4", 1200, 800), redIndex);
  f.state.images.imageInfo[wcsIndex].fileName = "kept.fit";
  ASSERT_TRUE(getCenterOfImage(f.state.images, f.state.plate, f.ui, redIndex));
  for (int record : {redIndex, wcsIndex}) {
    SCOPED_TRACE(record);
    const TimageData& info = f.state.images.imageInfo[record];
    EXPECT_EQ(info.naxis1, 1200);
    EXPECT_EQ(info.naxis2, 800);
    EXPECT_EQ(info.centerRA, 83.6f);
    EXPECT_EQ(info.centerDec, -5.4f);
  }
  // The name set beforehand must survive: the size and centre are written into the WCS record
  // without replacing the record as a whole.
  EXPECT_EQ(f.state.images.imageInfo[wcsIndex].fileName, "kept.fit");
}

// The width stays at 100 throughout, so a dead zone taken from the width would give 10 in each
// case and fail.
TEST(CentreOfImage, DeadZoneIsATenthOfTheHeightRoundedTiesToEven) {
  struct Case {
    int height;
    int32_t deadZone;
  };
  // 204.8 goes up to 205 and 0.4 down to 0. The ties tell the rounding rule: 2.5 gives 2 and 3.5
  // gives 4, where rounding halves up would give 3 for the height 25.
  for (const Case& c : {Case{2048, 205}, Case{1000, 100}, Case{25, 2}, Case{35, 4}, Case{4, 0}}) {
    SCOPED_TRACE(c.height);
    Field f(field("10", "10", 100, c.height));
    ASSERT_TRUE(getCenterOfImage(f.state.images, f.state.plate, f.ui, wcsIndex));
    EXPECT_EQ(f.state.plate.deadZoneWidth, c.deadZone);
    EXPECT_EQ(f.ui.text(Control::deadZone), std::to_string(c.deadZone));
  }
}

struct MissingSizeCase {
  const char* name;
  HeaderValues header;
};

class CentreWithoutSize : public ::testing::TestWithParam<MissingSizeCase> {};

// A missing, zero or negative size must fail before anything is written. The query, dead zone and
// label get recognisable old values first, so that an early write would show.
TEST_P(CentreWithoutSize, ShowsTheMessageAndChangesNothing) {
  Field f(GetParam().header);
  f.state.plate.vizierPosition = "&-c=1.000000+2.000000&-c.rm=3.000";
  f.state.plate.deadZoneWidth = 77;
  f.ui.setText(Control::raLabel, "old");
  EXPECT_FALSE(getCenterOfImage(f.state.images, f.state.plate, f.ui, wcsIndex));
  // The wording differs from the message for a centre that cannot be written, which adds a full
  // stop and the question about the plate solution.
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Could not find the center of the image"});
  EXPECT_EQ(f.state.plate.vizierPosition, "&-c=1.000000+2.000000&-c.rm=3.000");
  EXPECT_EQ(f.state.plate.deadZoneWidth, 77);
  EXPECT_EQ(f.ui.text(Control::raLabel), "old");
  // In the case without NAXIS2 the width 4000 is readable, yet it must not reach the red record:
  // one good side alone is not stored.
  EXPECT_EQ(f.state.images.imageInfo[redIndex].naxis1, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, CentreWithoutSize,
    ::testing::Values(MissingSizeCase{"noNaxis2", without(field("1", "2"), "NAXIS2")},
                      MissingSizeCase{"noNaxis1", without(field("1", "2"), "NAXIS1")},
                      MissingSizeCase{"naxis1Zero", with(field("1", "2"), "NAXIS1", "0")},
                      MissingSizeCase{"naxis2Negative", with(field("1", "2"), "NAXIS2", "-5")}),
    [](const auto& info) { return std::string(info.param.name); });

// The size is good here, and the declination is a finite number too large for a label;
// decLabelText raises for -3e9, as tested below. The caller must turn that into a message and keep
// the previous query.
TEST(CentreOfImage, CentreThatCannotBeWrittenShowsThePlateSolutionQuestion) {
  for (const char* crval2 : {"-1E30", "-3E9"}) {
    SCOPED_TRACE(crval2);
    Field f(field("10", crval2));
    f.state.plate.vizierPosition = "previous";
    EXPECT_FALSE(getCenterOfImage(f.state.images, f.state.plate, f.ui, wcsIndex));
    EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Could not find the center of the image.\n"
                                                        "Is the image plate solved to include WCS data?"});
    EXPECT_EQ(f.state.plate.vizierPosition, "previous");
  }
}

// --- the sexagesimal labels ---

struct LabelCase {
  const char* name;
  float degrees;
  const char* text;
};

class RightAscensionLabel : public ::testing::TestWithParam<LabelCase> {};
TEST_P(RightAscensionLabel, Text) { EXPECT_EQ(raLabelText(GetParam().degrees, "."), GetParam().text); }

// A second of right ascension is 1/240 degree, so 15 + 5/240 degrees is one hour and five seconds.
// Seconds keep two significant digits below ten and three from ten on, without trailing zeros. The
// leading zero is settled before rounding, hence "010", and a rounded "60" is not carried into the
// minutes.
INSTANTIATE_TEST_SUITE_P(Labels, RightAscensionLabel,
                         ::testing::Values(LabelCase{"worked", 123.4575f, "08:13:49.8"},
                                           LabelCase{"wholeSeconds", 15.0f + 5.0f / 240.0f, "01:00:05"},
                                           // 9.96 seconds round to two digits: "0" then "10".
                                           LabelCase{"secondsJustUnderTen", 9.96f / 240.0f, "00:00:010"},
                                           // 59.96 seconds round to three digits: "60".
                                           LabelCase{"secondsJustUnderSixty", 59.96f / 240.0f, "00:00:60"},
                                           LabelCase{"tenHoursNoLeadingZero", 150.25f, "10:01:00"}),
                         [](const auto& info) { return std::string(info.param.name); });

class DeclinationLabel : public ::testing::TestWithParam<LabelCase> {};
TEST_P(DeclinationLabel, Text) { EXPECT_EQ(decLabelText(GetParam().degrees, "."), GetParam().text); }

// A second of declination is 1/3600 degree. The minus must not depend on the whole degrees, which
// are 0 for -0.5 and would lose it. For -33.3333, .3333 degrees is 19.998 minutes and .998 minutes
// is 59.88 seconds, shown as 59.9.
INSTANTIATE_TEST_SUITE_P(Labels, DeclinationLabel,
                         ::testing::Values(LabelCase{"southern", -5.25f, "-05:15:00"},
                                           LabelCase{"halfDegreeSouth", -0.5f, "-00:30:00"},
                                           LabelCase{"secondsJustUnderTen", 9.96f / 3600.0f, "00:00:010"},
                                           LabelCase{"secondsJustUnderSixty", 59.96f / 3600.0f, "00:00:60"},
                                           LabelCase{"southWithFraction", -33.3333f, "-33:19:59.9"},
                                           LabelCase{"twoDigitSeconds", 5.678f / 3600.0f, "00:00:05.7"},
                                           LabelCase{"farNorth", 89.5f, "89:30:00"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The separator changes the seconds' fraction only; the colons stay.
TEST(PositionLabels, SecondsUseTheGivenDecimalSeparator) {
  EXPECT_EQ(raLabelText(123.4575f, ","), "08:13:49,8");
  EXPECT_EQ(decLabelText(-33.3333f, ","), "-33:19:59,9");
  // The program runs in the C library's numeric locale: "." here.
  EXPECT_EQ(localeDecimalSeparator(), ".");
}

TEST(PositionLabels, ValuesThatCannotBeWrittenRaise) {
  EXPECT_THROW(raLabelText(std::numeric_limits<float>::infinity(), "."), OperationError);
  EXPECT_THROW(decLabelText(std::numeric_limits<float>::quiet_NaN(), "."), OperationError);
  EXPECT_THROW(decLabelText(-3e9f, "."), OperationError);
}

// --- the search radius ---

struct RadiusCase {
  const char* name;
  HeaderValues header;
  const char* queryEnd;
  const char* label;
};

class SearchRadius : public ::testing::TestWithParam<RadiusCase> {};

// The centre must be found first, as it writes the start of the query that the radius is appended
// to. The label cuts the fraction off rather than rounding: 41.667 shows as "41.0 ArcMin".
TEST_P(SearchRadius, AppendsTheRadiusAndShowsItsIntegerPart) {
  const RadiusCase& c = GetParam();
  Field f(c.header);
  ASSERT_TRUE(getCenterOfImage(f.state.images, f.state.plate, f.ui, wcsIndex));
  const std::string start = f.state.plate.vizierPosition;
  ASSERT_TRUE(getSearchRadius(f.state.plate, f.state.images, f.ui, wcsIndex));
  EXPECT_EQ(f.state.plate.vizierPosition, start + c.queryEnd);
  EXPECT_EQ(f.ui.text(Control::searLabel), c.label);
  EXPECT_TRUE(f.ui.messages().empty()) << ::testing::PrintToString(f.ui.messages());
}

// Swaps the CDELT and CROTA keywords for a CD matrix, so that the radius is worked out from sky
// positions instead of CDELT1. `scale` must be text without a sign, because a minus is put before
// it for CD1_1.
HeaderValues cdField(const std::string& crval1, const std::string& scale) {
  HeaderValues values =
      without(without(without(without(field(crval1, "0"), "CDELT1"), "CDELT2"), "CROTA1"), "CROTA2");
  values.insert(values.end(), {{"CD1_1", "-" + scale}, {"CD1_2", "0"}, {"CD2_1", "0"}, {"CD2_2", scale}});
  return values;
}

// Half the diagonal times CDELT1 times 60 gives arc minutes: 2500 * 0.000277778 * 60 = 41.667. At
// 0.01 degrees a pixel it would be 1500, so the cap of 75 applies. The label follows the rounded
// query value, which is why 19.99998 shows as 20 and 19.9992 as 19. Across RA 0, a plain
// subtraction would give over 359 degrees and end at the cap.
INSTANTIATE_TEST_SUITE_P(
    Fields, SearchRadius,
    ::testing::Values(
        // sqrt(2000^2 + 1500^2) = 2500 pixels of one arc second.
        RadiusCase{"oneArcSecondPerPixel", field("10", "20"), "&-c.rm=41.667", "41.0 ArcMin"},
        RadiusCase{"signOfCdelt1DoesNotMatter", with(field("10", "20"), "CDELT1", "0.000277778"),
                   "&-c.rm=41.667", "41.0 ArcMin"},
        RadiusCase{"cdelt2NotUsed", with(field("10", "20"), "CDELT2", "0.5"), "&-c.rm=41.667", "41.0 ArcMin"},
        RadiusCase{"veryWideFieldCapped", with(field("10", "20"), "CDELT1", "-0.01"), "&-c.rm=75.000",
                   "75.0 ArcMin"},
        // 1000 pixels of 1.2 arc seconds: 19.99998 in 32-bit floats, asked
        // for as 20.000 and shown so; 19.9992 is asked for as 19.999.
        RadiusCase{"radiusRoundedUpToWholeMinutes",
                   with(field("10", "20", 1600, 1200), "CDELT1", "-0.000333333"), "&-c.rm=20.000", "20.0 ArcMin"},
        RadiusCase{"radiusJustBelowWholeMinutes",
                   with(field("10", "20", 1600, 1200), "CDELT1", "-0.00033332"), "&-c.rm=19.999", "19.0 ArcMin"},
        // Through the CD matrix at the equator: from the corner (1, 1) to the
        // pixel (2000, 1500), 41.6416 arc minutes on the tangent plane
        // (astropy's figure for the same solution).
        RadiusCase{"cdMatrixAtTheEquator", cdField("10", "0.000277778"), "&-c.rm=41.642", "41.0 ArcMin"},
        // A field across RA 0 (corner at 0.355, middle at 359.800): the
        // difference goes the short way round; 32-bit right ascensions near
        // 360 keep one digit less.
        RadiusCase{"cdMatrixAcrossRaZero", cdField("359.8", "0.000277778"), "&-c.rm=41.641", "41.0 ArcMin"},
        RadiusCase{"cdMatrixCapped", cdField("10", "0.01"), "&-c.rm=75.000", "75.0 ArcMin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchRadius, CdMatrixRadiusIsThePlainSkyDifferenceOfCornerAndMiddle) {
  // At declination 60 the right-ascension difference is not scaled by
  // cos(dec): the radius is larger than the true distance.
  HeaderValues header = cdField("100", "0.0002");
  header = with(header, "CRVAL2", "60");
  Field f(header);
  // Makes sure the CD matrix path is the one tested; with CDELT in force the declination would
  // play no part in the radius.
  ASSERT_FALSE(f.state.plate.haveCDELT);
  ASSERT_TRUE(getCenterOfImage(f.state.images, f.state.plate, f.ui, wcsIndex));
  ASSERT_TRUE(getSearchRadius(f.state.plate, f.state.images, f.ui, wcsIndex));
  float ra1, dec1, ra2, dec2;
  ASSERT_TRUE(getXY_RaDec(f.state.images, f.ui, wcsIndex, 1.0f, 1.0f, ra1, dec1));
  // The middle is half the width and height, (2000, 1500), not the reference pixel (2000.5,
  // 1500.5). Half a pixel is about 0.006 arc minutes here, enough to change the third decimal.
  ASSERT_TRUE(getXY_RaDec(f.state.images, f.ui, wcsIndex, 2000.0f, 1500.0f, ra2, dec2));
  // Widened to double before subtracting, so that the difference is not rounded to a float again;
  // times 60 turns degrees into arc minutes.
  const double expected = std::hypot(double(ra2) - ra1, double(dec2) - dec1) * 60.0;
  EXPECT_GT(expected, 40.0);  // about twice the 30 arc minutes of the true distance
  const std::string& query = f.state.plate.vizierPosition;
  // 7 is the length of "&-c.rm=", which leaves the number alone.
  const std::string radius = query.substr(query.find("&-c.rm=") + 7);
  EXPECT_EQ(radius, formatFixed(expected, 0, 3));
}

TEST(SearchRadius, RadiusThatCannotBeComputedShowsTheMessage) {
  // Parameter sets that lost a value to overflow (set here directly: the
  // header reader keeps such values out).
  struct Case {
    const char* name;
    HeaderValues header;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*spoil)(CalibrationState&);
  };
  const Case cases[] = {
      {"infiniteCdelt", field("10", "20"),
       [](CalibrationState& s) { s.plate.cdelt[1] = std::numeric_limits<float>::infinity(); }},
      {"cdMatrixWithUnusableSize", cdField("10", "0.000277778"),
       [](CalibrationState& s) {
         s.images.imageInfo[redIndex].naxis1 = 0;
         s.images.imageInfo[redIndex].naxis2 = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f(c.header);
    ASSERT_TRUE(getCenterOfImage(f.state.images, f.state.plate, f.ui, wcsIndex));
    const std::string start = f.state.plate.vizierPosition;
    // Spoiled only after the centre was found: getCenterOfImage fills the red record's size and
    // would undo the zeros if it ran later.
    c.spoil(f.state);
    f.ui.clearEvents();
    const bool ok = getSearchRadius(f.state.plate, f.state.images, f.ui, wcsIndex);
    // The expected outcome hangs on the case's name, so renaming "infiniteCdelt" here or in the
    // table alone would send it to the other branch. The std::string makes this a comparison of
    // text, not of pointers.
    if (std::string(c.name) == "infiniteCdelt") {
      EXPECT_FALSE(ok);
      EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Could not compute the suggested search radius.\n"
                                                          "Is the image plate solved to include WCS data?"});
      // A failed radius must leave the query as the centre wrote it, with no half-written radius
      // at its end, and the label empty.
      EXPECT_EQ(f.state.plate.vizierPosition, start);
      EXPECT_EQ(f.ui.text(Control::searLabel), "");
    } else {
      // (0, 0) and (1, 1) are both valid pixels: a small radius, no message.
      EXPECT_TRUE(ok);
    }
  }
}

}  // namespace
}  // namespace vellumar
