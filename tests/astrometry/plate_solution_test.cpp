// The plate solution read by wcslib: which headers keep the documented
// transforms, what is refused and why, the round trip between sky and
// pixels, and the frames turned into J2000.
#include <gtest/gtest.h>

#include <cmath>

#include "astrometry/celestial_frames.h"
#include "astrometry/header_fixture.h"
#include "astrometry/plate_solution.h"

namespace vellumar {
namespace {

using testing::HeaderValues;
using testing::quoted;
using testing::with;
using testing::without;

std::vector<std::string> cards(const HeaderValues& values) { return testing::headerCards(values); }

TEST(ClassicForm, IsTanWithoutDistortionInJ2000) {
  struct Case {
    const char* name;
    HeaderValues header;
    bool classic;
  };
  const HeaderValues cd = testing::workedExampleCd();
  for (const Case& c : {
           Case{"tanWithCd", cd, true},
           Case{"tanWithCdelt", testing::workedExampleCdelt(), true},
           Case{"lowerCaseTan", with(cd, "CTYPE1", quoted("ra---tan")), true},
           Case{"noCtype", without(without(cd, "CTYPE1"), "CTYPE2"), true},
           Case{"fk5J2000", with(with(cd, "RADESYS", quoted("FK5")), "EQUINOX", "2000.0"), true},
           Case{"icrsWithAnyEquinox", with(with(cd, "RADESYS", quoted("ICRS")), "EQUINOX", "1950.0"), true},
           Case{"sip", with(with(cd, "CTYPE1", quoted("RA---TAN-SIP")), "A_ORDER", "2"), false},
           Case{"sipTermsOnly", with(cd, "A_ORDER", "2"), false},
           Case{"tanWithPv", with(cd, "PV2_1", "0.01"), false},
           Case{"sin", with(cd, "CTYPE1", quoted("RA---SIN")), false},
           Case{"galactic", with(with(cd, "CTYPE1", quoted("GLON-TAN")), "CTYPE2", quoted("GLAT-TAN")), false},
           Case{"fk4", with(cd, "RADESYS", quoted("FK4")), false},
           Case{"equinox1950", with(cd, "EQUINOX", "1950.0"), false},
           Case{"epoch1950", with(cd, "EPOCH", "1950.0"), false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isClassicTanForm(cards(c.header)), c.classic);
  }
}

TEST(PlateSolutionRead, RefusesWithTheReason) {
  struct Case {
    const char* name;
    HeaderValues header;
    std::string refusal;
  };
  const HeaderValues cd = testing::workedExampleCd();
  for (const Case& c : {
           Case{"noScale",
                without(without(without(without(cd, "CD1_1"), "CD1_2"), "CD2_1"), "CD2_2"),
                "The plate solution has no scale: neither a CD matrix (CD1_1 .. CD2_2) nor CDELT1 and CDELT2."},
           Case{"noReferencePixel", without(cd, "CRPIX2"), "The plate solution has no reference pixel (CRPIX1, CRPIX2)."},
           Case{"singular", with(with(with(cd, "CD1_1", "0.0005"), "CD1_2", "0.0005"), "CD2_1", "0.0005"),
                "The plate solution's scale matrix (CD or PC with CDELT) is singular: its two pixel axes point the "
                "same way on the sky."},
           Case{"aRowMissing", without(cd, "CD1_1"),
                "The plate solution's scale matrix (CD or PC with CDELT) is singular: its two pixel axes point the "
                "same way on the sky."},
           Case{"unknownProjection", with(with(cd, "CTYPE1", quoted("RA---XYZ")), "CTYPE2", quoted("DEC--XYZ")),
                "The plate solution's axis types (CTYPE1 'RA---XYZ', CTYPE2 'DEC--XYZ') name no projection that "
                "wcslib knows, or two that do not fit."},
           Case{"helioecliptic", with(with(cd, "CTYPE1", quoted("HLON-TAN")), "CTYPE2", quoted("HLAT-TAN")),
                "The plate solution is in helioecliptic coordinates (HLON, HLAT), which Vellumar cannot turn into "
                "J2000 coordinates."},
           Case{"notANumber", with(cd, "CRVAL1", "'east'"),
                "The plate solution's CRVAL1 ('east') is not a number Vellumar can use."},
           // wcslib's matrices would take gigabytes for as many axes.
           Case{"tooManyAxes", with(cd, "NAXIS", "32767"),
                "The plate solution's NAXIS (32767) counts more axes than a FITS image may have."},
           Case{"tooManyAxesBehindBytesTheParserReadsAsBlanks", with(cd, "NAXIS", "\xe0\xdf 327682"),
                "The plate solution's NAXIS (327682) counts more axes than a FITS image may have."},
           Case{"tooManyAxesOfAnAlternate", with(cd, "WCSAXESB", "1000x"),
                "The plate solution's WCSAXESB (1000x) counts more axes than a FITS image may have."},
           // wcslib's scanner wraps -2147483649 to 2147483647 axes.
           Case{"negativeAxisCount", with(cd, "NAXIS", "-2147483649"),
                "The plate solution's NAXIS (-2147483649) is no count of axes."},
           Case{"negativeWcsAxes", with(cd, "WCSAXES", "-2147483649"),
                "The plate solution's WCSAXES (-2147483649) is no count of axes."},
           Case{"negativeWcsAxesOfAnAlternate", with(cd, "WCSAXESA", "-00001"),
                "The plate solution's WCSAXESA (-00001) is no count of axes."},
           // wcslib refuses the term beyond the order when the solution is
           // set; setting it again must not keep what the failure left.
           Case{"sipTermBeyondItsOrder",
                with(with(with(with(with(with(cd, "CTYPE1", quoted("RA---TAN-SIP")), "CTYPE2", quoted("DEC--TAN-SIP")),
                                    "A_ORDER", "2"), "A_2_0", "1.0E-06"), "B_ORDER", "2"), "B_8_2", "1.0E-06"),
                "wcslib cannot use the plate solution: Invalid parameter value."},
           // A string without its closing quote ran wcslib's parser past the
           // card (a crash); the card is left out, and with it the axis type.
           Case{"unterminatedString", with(cd, "CTYPE1", "'RA---TAUsing the whole card"),
                "The plate solution's axis types (CTYPE1 'RA---TAUSING THE WHOLE CARD', CTYPE2 'DEC--TAN') name no "
                "projection that wcslib knows, or two that do not fit."},
       }) {
    SCOPED_TRACE(c.name);
    std::string refusal;
    EXPECT_EQ(PlateSolution::read(cards(c.header), refusal), nullptr);
    EXPECT_EQ(refusal, c.refusal);
  }
}

// wcslib's parser crashed on a SIP coefficient whose card is no one number
// when the header gives no order for it; it would have rejected the card,
// and the card is left out: the solution is the one without it.
TEST(PlateSolutionRead, LeavesOutASipCoefficientThatIsNoNumber) {
  const HeaderValues sip =
      with(with(testing::workedExampleCd(), "CTYPE1", quoted("RA---TAN-SIP")), "CTYPE2", quoted("DEC--TAN-SIP"));
  std::string refusal;
  auto without = PlateSolution::read(cards(sip), refusal);
  ASSERT_NE(without, nullptr) << refusal;
  for (const char* value : {"1.0E-06 2", "'text'", "T", "(1.0, 2.0)", "1.0E-06 'q' / comment"}) {
    SCOPED_TRACE(value);
    auto solution = PlateSolution::read(cards(with(sip, "A_0_2", value)), refusal);
    ASSERT_NE(solution, nullptr) << refusal;
    double ra = 0, dec = 0, expectedRa = 0, expectedDec = 0;
    ASSERT_TRUE(solution->toSky(1.0, 1.0, ra, dec));
    ASSERT_TRUE(without->toSky(1.0, 1.0, expectedRa, expectedDec));
    EXPECT_EQ(ra, expectedRa);
    EXPECT_EQ(dec, expectedDec);
  }
}

// wcslib's wcssub writes past the distortion records it allocated when an
// axis has two NAXES records (HST's lookup-table records beside those it
// makes of the SIP terms, or a stray one) or an AXIS.n record of no axis;
// the distortion functions never reach it: the solution is the rest of the
// header's, and passedOver says what is not applied (nothing for IRAF's
// WAT cards, whose distortion is never read).
TEST(PlateSolutionRead, PassesOverTheDistortionFunctions) {
  const HeaderValues sip = with(with(with(with(with(with(testing::workedExampleCd(), "CTYPE1", quoted("RA---TAN-SIP")),
                                                     "CTYPE2", quoted("DEC--TAN-SIP")),
                                                "A_ORDER", "2"),
                                           "A_2_0", "1.0E-07"),
                                      "B_ORDER", "2"),
                                 "B_0_2", "1.0E-07");
  auto plus = [](HeaderValues values, const HeaderValues& more) {
    values.insert(values.end(), more.begin(), more.end());
    return values;
  };
  HeaderValues lookup;
  for (const std::string j : {"1", "2"})
    lookup = plus(lookup, {{"CPDIS" + j, quoted("Lookup")}, {"DP" + j, quoted("EXTVER: " + j)},
                           {"DP" + j, quoted("NAXES: 2")}, {"DP" + j, quoted("AXIS.1: 1")},
                           {"DP" + j, quoted("AXIS.2: 2")}, {"CPERR" + j, "0.05"}});
  lookup = plus(lookup, {{"D2IMEXT", quoted("jref$d2i.fits")}, {"D2IMDIS2", quoted("Lookup")},
                         {"D2IM2", quoted("EXTVER: 1")}, {"D2IM2", quoted("NAXES: 1")}, {"D2IM2", quoted("AXIS.1: 2")}});
  struct Case {
    const char* name;
    HeaderValues extra;
    std::string passedOver;
  };
  const std::string notApplied = ") is not applied; Vellumar uses the rest of the solution.";
  std::string refusal;
  const auto expected = PlateSolution::read(cards(sip), refusal);
  ASSERT_NE(expected, nullptr) << refusal;
  for (const Case& c : {
           Case{"hstLookupTables", lookup,
                "The plate solution's distortion (CPDIS1 'LOOKUP', CPDIS2 'LOOKUP', D2IMDIS2 'LOOKUP'" + notApplied},
           Case{"strayNaxesRecord", {{"DP1", quoted("NAXES: 2")}},
                "The plate solution's distortion (DP1 without its CPDIS1" + notApplied},
           Case{"recordsOfNoAxis", {{"DP1", quoted("AXIS.99: 1")}, {"DQ2", quoted("AXIS.0: 5")}, {"DP1", quoted("AXIS.0: 1")}},
                "The plate solution's distortion (DP1 without its CPDIS1, DQ2 without its CQDIS2" + notApplied},
           Case{"polynomialFunction",
                {{"CPDIS1", quoted("TPD")}, {"DP1", quoted("NAXES: 2")}, {"DP1", quoted("AXIS.1: 1")},
                 {"DP1", quoted("AXIS.2: 2")}, {"DP1", quoted("TPD.FWD.1: 1.0")}},
                "The plate solution's distortion (CPDIS1 'TPD'" + notApplied},
           // wcspih wrote before its buffer on IRAF's WATi_000; IRAF's
           // distortion cards are of no solution read here.
           Case{"irafWatCards", {{"WAT1_000", quoted("w ")}, {"WAT2_001", quoted("wtype=tnx axtype=dec")}}, ""},
           // An alternate description's records belong to no solution read.
           Case{"alternateDescriptionOnly", {{"CPDIS1A", quoted("Lookup")}, {"DP1A", quoted("NAXES: 2")}}, ""},
       }) {
    SCOPED_TRACE(c.name);
    const auto solution = PlateSolution::read(cards(plus(sip, c.extra)), refusal);
    ASSERT_NE(solution, nullptr) << refusal;
    EXPECT_EQ(solution->passedOver(), c.passedOver);
    for (auto [x, y] : {std::pair{1.0, 1.0}, std::pair{2000.0, 37.25}}) {
      double ra = 0, dec = 0, expectedRa = 0, expectedDec = 0;
      ASSERT_TRUE(solution->toSky(x, y, ra, dec));
      ASSERT_TRUE(expected->toSky(x, y, expectedRa, expectedDec));
      EXPECT_EQ(ra, expectedRa);
      EXPECT_EQ(dec, expectedDec);
    }
  }
}

TEST(PlateSolutionRead, GoesFromSkyToPixelAndBackInEveryProjection) {
  for (const char* code : {"TAN", "SIN", "ZEA", "ARC", "STG", "CAR", "MER", "AIT"}) {
    SCOPED_TRACE(code);
    HeaderValues h = with(with(testing::workedExampleCd(), "CTYPE1", quoted(std::string("RA---") + code)), "CTYPE2",
                          quoted(std::string("DEC--") + code));
    std::string refusal;
    auto solution = PlateSolution::read(cards(h), refusal);
    ASSERT_NE(solution, nullptr) << refusal;
    for (auto [x, y] : {std::pair{1000.5, 1000.5}, std::pair{1.0, 1.0}, std::pair{2000.0, 37.25}}) {
      double ra = 0, dec = 0, px = 0, py = 0;
      ASSERT_TRUE(solution->toSky(x, y, ra, dec));
      ASSERT_TRUE(solution->toPixel(ra, dec, px, py));
      EXPECT_NEAR(px, x, 1e-6);
      EXPECT_NEAR(py, y, 1e-6);
    }
    double ra = 0, dec = 0;
    ASSERT_TRUE(solution->toSky(1000.5, 1000.5, ra, dec));
    EXPECT_NEAR(ra, 180.0, 1e-9);  // the reference pixel is CRVAL
    EXPECT_NEAR(dec, 45.0, 1e-9);
  }
  // Beyond the limb of an orthographic projection there is no pixel.
  std::string refusal;
  auto sin = PlateSolution::read(cards(with(with(testing::workedExampleCd(), "CTYPE1", quoted("RA---SIN")), "CTYPE2",
                                            quoted("DEC--SIN"))),
                                 refusal);
  ASSERT_NE(sin, nullptr);
  double x = -1, y = -1;
  EXPECT_FALSE(sin->toPixel(0.0, -45.0, x, y));
  EXPECT_EQ(x, -1);
}

TEST(CelestialFrames, TurnThePolesAndOriginsOfTheIauFrames) {
  struct Case {
    const char* name;
    const char* type;
    const char* radesys;
    double equinox;
    double lon, lat;  // in the frame
    double ra, dec;   // J2000, degrees
    double tolerance;
  };
  for (const Case& c : {
           // Expected positions from astropy (FK5 J2000).
           Case{"galacticPole", "GLON", "", 0, 0, 90, 192.85948121, 27.12825118, 2e-5},
           Case{"galacticCentre", "GLON", "", 0, 0, 0, 266.40499623, -28.9361724, 2e-5},
           // FK4 without E-terms: astropy's rotation and the program's differ
           // by a third of an arc second.
           Case{"fk4Pole", "RA", "FK4", 1950, 0, 90, 180.32028907, 89.72159414, 2e-4},
           Case{"fk5J2010Pole", "RA", "FK5", 2010, 0, 90, 359.93520505, 89.94432921, 5e-5},
           Case{"eclipticPole", "ELON", "", 2000, 0, 90, 269.99998583, 66.56072419, 3e-5},
       }) {
    SCOPED_TRACE(c.name);
    std::string refusal;
    const auto rotation = rotationToJ2000(c.type, c.radesys, c.equinox, refusal);
    ASSERT_TRUE(rotation) << refusal;
    double ra = 0, dec = 0;
    toJ2000(*rotation, c.lon, c.lat, ra, dec);
    EXPECT_NEAR(dec, c.dec, c.tolerance);
    if (std::fabs(c.dec) < 89.99) {
      EXPECT_NEAR(ra, c.ra, c.tolerance / std::cos(c.dec * M_PI / 180));
    }
    double lon = 0, lat = 0;
    fromJ2000(*rotation, ra, dec, lon, lat);
    EXPECT_NEAR(lat, c.lat, 1e-8);
  }
}

}  // namespace
}  // namespace vellumar
