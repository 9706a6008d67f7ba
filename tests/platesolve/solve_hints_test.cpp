// The hints of a header (position and pixel scale, each in its usual
// keywords and units) and of the user's typed texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platesolve/solve_hints.h"
#include "support/fits_writer.h"

namespace vellumar {
namespace {

using testing::card;

struct HeaderCase {
  const char* name;
  std::vector<std::string> cards;
  bool position;
  double ra, dec;
  const char* positionSource;
  bool scale;
  double low, high;
  const char* scaleSource;
};

class HeaderHints : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderHints, AreReadInTheirUnits) {
  const HeaderCase& c = GetParam();
  const SolveHints hints = readSolveHints(c.cards);
  ASSERT_EQ(hints.position.has_value(), c.position);
  if (c.position) {
    EXPECT_NEAR(hints.position->ra, c.ra, 1e-9);
    EXPECT_NEAR(hints.position->dec, c.dec, 1e-9);
    EXPECT_EQ(hints.position->radius, defaultSearchRadius);
    EXPECT_EQ(hints.position->source, c.positionSource);
  }
  ASSERT_EQ(hints.scale.has_value(), c.scale);
  if (c.scale) {
    EXPECT_NEAR(hints.scale->low, c.low, 1e-9);
    EXPECT_NEAR(hints.scale->high, c.high, 1e-9);
    EXPECT_EQ(hints.scale->source, c.scaleSource);
  }
}

// 206.264806 * 3.76 / 500 = 1.551111... arc seconds a pixel.
constexpr double optics = 206.264806 * 3.76 / 500.0;

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderHints,
    ::testing::Values(
        HeaderCase{"numbers_in_degrees", {card("RA", "83.8221"), card("DEC", "-5.3911")}, true, 83.8221, -5.3911,
                   "RA/DEC", false, 0, 0, ""},
        HeaderCase{"ra_text_is_hours",
                   {card("RA", "'05 35 17.3'"), card("DEC", "'-05 23 28'")},
                   true, (5 + 35 / 60.0 + 17.3 / 3600) * 15, -(5 + 23 / 60.0 + 28 / 3600.0), "RA/DEC", false, 0, 0,
                   ""},
        HeaderCase{"objct_sexagesimal_with_colons",
                   {card("OBJCTRA", "'05:35:17.3'"), card("OBJCTDEC", "'+05:23:28'")},
                   true, (5 + 35 / 60.0 + 17.3 / 3600) * 15, 5 + 23 / 60.0 + 28 / 3600.0, "OBJCTRA/OBJCTDEC", false,
                   0, 0, ""},
        HeaderCase{"ra_dec_before_objct",
                   {card("OBJCTRA", "'01 00 00'"), card("OBJCTDEC", "'+10 00 00'"), card("RA", "20.5"),
                    card("DEC", "30.25")},
                   true, 20.5, 30.25, "RA/DEC", false, 0, 0, ""},
        HeaderCase{"half_a_pair_falls_to_the_next",
                   {card("RA", "20.5"), card("OBJCTRA", "'01 00 00'"), card("OBJCTDEC", "'+10 00 00'")},
                   true, 15.0, 10.0, "OBJCTRA/OBJCTDEC", false, 0, 0, ""},
        HeaderCase{"old_solution_and_its_scale",
                   {card("CTYPE1", "'RA---TAN'"), card("CTYPE2", "'DEC--TAN'"), card("CRVAL1", "-10.0"),
                    card("CRVAL2", "45.0"), card("CD1_1", "-4.1666666667E-4"), card("CD1_2", "0.0"),
                    card("CD2_1", "0.0"), card("CD2_2", "4.1666666667E-4")},
                   true, 350.0, 45.0, "CRVAL1/CRVAL2", true, 1.35, 1.65, "CDELT"},
        HeaderCase{"galactic_solution_gives_no_position",
                   {card("CTYPE1", "'GLON-TAN'"), card("CTYPE2", "'GLAT-TAN'"), card("CRVAL1", "10.0"),
                    card("CRVAL2", "5.0"), card("CDELT1", "-0.001"), card("CDELT2", "0.001")},
                   false, 0, 0, "", true, 3.24, 3.96, "CDELT"},
        HeaderCase{"focal_length_and_pixel",
                   {card("FOCALLEN", "500.0"), card("XPIXSZ", "3.76"), card("PIXSCALE", "9.9")},
                   false, 0, 0, "", true, optics * 0.9, optics * 1.1, "FOCALLEN/XPIXSZ"},
        HeaderCase{"binning_reaches_from_binned_pixel_to_binned_unbinned_one",
                   {card("FOCALLEN", "500.0"), card("XPIXSZ", "3.76"), card("XBINNING", "2")},
                   false, 0, 0, "", true, optics * 0.9, optics * 2 * 1.1, "FOCALLEN/XPIXSZ"},
        HeaderCase{"pixscale_then_secpix_then_scale",
                   {card("SCALE", "3.0"), card("SECPIX", "2.0")}, false, 0, 0, "", true, 1.8, 2.2, "SECPIX"},
        HeaderCase{"nonsense_values_give_no_hints",
                   {card("RA", "'tomorrow'"), card("DEC", "95.0"), card("OBJCTRA", "'25 61 00'"),
                    card("OBJCTDEC", "'+10 00 00'"), card("FOCALLEN", "0.0"), card("XPIXSZ", "3.76"),
                    card("PIXSCALE", "-1.5"), card("SECPIX", "'fast'"), card("SCALE", "1E5")},
                   false, 0, 0, "", false, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sexagesimal, ReadsTheUsualFormsAndRefusesTheRest) {
  EXPECT_NEAR(*parseSexagesimal("12 34 56.7"), 12 + 34 / 60.0 + 56.7 / 3600, 1e-12);
  EXPECT_NEAR(*parseSexagesimal("12h34m56.7s"), 12 + 34 / 60.0 + 56.7 / 3600, 1e-12);
  EXPECT_NEAR(*parseSexagesimal("-0:30"), -0.5, 1e-12);  // the sign of a zero degree
  EXPECT_NEAR(*parseSexagesimal("-5d23m28s"), -(5 + 23 / 60.0 + 28 / 3600.0), 1e-12);
  EXPECT_NEAR(*parseSexagesimal(" 7.25 "), 7.25, 1e-12);
  for (const char* bad : {"", "12 60 00", "12 30 60", "1 2 3 4", "12.5 30", "12::30", "ab", "12 3x"})
    EXPECT_FALSE(parseSexagesimal(bad).has_value()) << bad;
}

TEST(TypedHints, PositionAndScaleTexts) {
  auto decimal = parsePositionText("83.82,-5.39");
  ASSERT_TRUE(decimal);
  EXPECT_DOUBLE_EQ(decimal->ra, 83.82);
  EXPECT_DOUBLE_EQ(decimal->dec, -5.39);
  EXPECT_EQ(decimal->radius, defaultSearchRadius);
  auto sexagesimal = parsePositionText("5:35:17.3, -5:23:28, 2");
  ASSERT_TRUE(sexagesimal);
  EXPECT_NEAR(sexagesimal->ra, 83.82208333, 1e-6);
  EXPECT_NEAR(sexagesimal->dec, -5.39111111, 1e-6);
  EXPECT_EQ(sexagesimal->radius, 2.0);
  for (const char* bad : {"83.82", "400,10", "10,91", "10,20,0", "10,20,181", "a,b", "10,20,3,4"})
    EXPECT_FALSE(parsePositionText(bad).has_value()) << bad;

  auto scale = parseScaleText("1.5");
  ASSERT_TRUE(scale);
  EXPECT_DOUBLE_EQ(scale->low, 1.35);
  EXPECT_DOUBLE_EQ(scale->high, 1.65);
  for (const char* bad : {"0", "-1", "4000", "1,5", ""}) EXPECT_FALSE(parseScaleText(bad).has_value()) << bad;
}

TEST(TypedHints, InWordsForThePanel) {
  EXPECT_EQ(hintsText({}), "no hints: a blind solve");
  SolveHints hints;
  hints.position = PositionHint{83.82, -5.39, 5, "OBJCTRA/OBJCTDEC"};
  hints.scale = ScaleHint{1.35, 1.65, "typed"};
  EXPECT_EQ(hintsText(hints),
            "position RA 83.8200\u00b0, Dec -5.3900\u00b0 within 5\u00b0 (OBJCTRA/OBJCTDEC); 1.35 to 1.65\u2033 a "
            "pixel (typed)");
}

}  // namespace
}  // namespace vellumar
