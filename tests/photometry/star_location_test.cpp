#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "astrometry/wcs_transforms.h"
#include "core/common_messages.h"
#include "photometry/pixel_access.h"
#include "photometry/star_location.h"
#include "photometry_fixture.h"

namespace vellumar {
namespace {

using testing::card;
using testing::makeImage;
using testing::setLinearPlateSolution;
using testing::setPixel;
using testing::starAt;

// A Classic field of width x height pixels (all 0) with the linear plate
// solution and a dead zone.
void classicField(CalibrationState& state, int width, int height, int deadZone) {
  makeImage(state, width, height);
  setLinearPlateSolution(state, height);
  state.plate.deadZoneWidth = deadZone;
}

struct BorderCase {
  const char* name;
  int x, y;
  bool onImage;
};

class StarLocationBorder : public ::testing::TestWithParam<BorderCase> {};

TEST_P(StarLocationBorder, KeepsOnlyStarsStrictlyInsideTheDeadZone) {
  const BorderCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  classicField(state, 200, 150, 10);
  setPixel(state, redIndex, 100, 75, 50);  // a reference star always on the image
  state.catalogue.catalogStars = {starAt(100, 75, 10.0f), starAt(c.x, c.y, 11.0f)};
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  EXPECT_EQ(state.catalogue.catalogStars.size(), c.onImage ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StarLocationBorder,
                         ::testing::Values(BorderCase{"OnTheLeftBorder", 10, 75, false},
                                           BorderCase{"JustInsideLeft", 11, 75, true},
                                           BorderCase{"JustInsideRight", 189, 75, true},
                                           BorderCase{"OnTheRightBorder", 190, 75, false},
                                           BorderCase{"OnTheTopBorder", 100, 10, false},
                                           BorderCase{"JustInsideBottom", 100, 139, true},
                                           BorderCase{"OnTheBottomBorder", 100, 140, false},
                                           BorderCase{"FarOff", -4000, 9000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PinPointCase {
  const char* name;
  std::vector<std::array<int32_t, 3>> pixels;  // x, y, value around (50, 50)
  int x, y;
};

class PinPoint : public ::testing::TestWithParam<PinPointCase> {};

TEST_P(PinPoint, FindsTheFirstBrightestRedPixelOfThe11x11Window) {
  const PinPointCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 100, 100);
  for (auto [x, y, v] : c.pixels) setPixel(state, redIndex, x, y, v);
  setPixel(state, greenIndex, 51, 51, 9999);  // other channels play no part
  PixelPosition p = pinPointStar(state.run, state.images, state.pixels, ui, 50, 50);
  EXPECT_EQ(p.x, c.x);
  EXPECT_EQ(p.y, c.y);
  EXPECT_TRUE(ui.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinPoint,
    ::testing::Values(
        // No pixel above 0 (a window of blank pixels, say): the star stays
        // put rather than going to the corner, whose aperture reaches out.
        PinPointCase{"NothingAboveZeroLeavesTheStarWhereItIs", {}, 50, 50},
        PinPointCase{"NegativesAreZero", {{52, 52, -40}}, 50, 50},
        PinPointCase{"TheBrightest", {{47, 53, 10}, {53, 47, 30}, {50, 50, 20}}, 53, 47},
        PinPointCase{"EqualMaximaSmallerColumnWins", {{53, 45, 30}, {46, 55, 30}}, 46, 55},
        PinPointCase{"EqualMaximaSameColumnSmallerRowWins", {{48, 54, 30}, {48, 46, 30}}, 48, 46},
        PinPointCase{"TheWindowCorners", {{45, 45, 5}, {55, 55, 6}}, 55, 55},
        PinPointCase{"OutsideTheWindowIsIgnored", {{44, 50, 90}, {50, 56, 90}, {51, 50, 1}}, 51, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PinPoint, AWindowReachingOutsideTheChannelReportsOnceAndGivesMinus100) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 30, 30);
  PixelPosition p = pinPointStar(state.run, state.images, state.pixels, ui, 3, 3);
  EXPECT_EQ(p.x, -100);
  EXPECT_EQ(p.y, -100);
  EXPECT_EQ(ui.messages().size(), 1u);
  EXPECT_TRUE(state.run.pixelReadError);
}

TEST(PinPoint, AWindowOverTheRightEdgeReadsOnInTheNextRowLikeThePlainIndex) {
  // Only the element index y * W + x is guarded: column 21 of row 5 is the
  // pixel (1, 6).
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 20, 20);
  setPixel(state, redIndex, 1, 6, 70);
  setPixel(state, redIndex, 15, 12, 60);
  PixelPosition p = pinPointStar(state.run, state.images, state.pixels, ui, 18, 10);
  EXPECT_EQ(p.x, 21);
  EXPECT_EQ(p.y, 5);
  EXPECT_TRUE(ui.messages().empty());
}

TEST(StarLocation, TwoStarsOnlyTheSecondOnTheImageLeavesJustThatOneRefined) {
  CalibrationState state;
  HeadlessUi ui;
  classicField(state, 200, 150, 10);
  setPixel(state, redIndex, 62, 38, 500);
  state.catalogue.catalogStars = {starAt(500, 20, 9.0f), starAt(60, 40, 13.0f)};
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  ASSERT_EQ(state.catalogue.catalogStars.size(), 1u);
  EXPECT_EQ(state.catalogue.catalogStars[0].x, 62);
  EXPECT_EQ(state.catalogue.catalogStars[0].y, 38);
  EXPECT_TRUE(state.catalogue.catalogStars[0].onImage);
  EXPECT_FLOAT_EQ(state.catalogue.catalogStars[0].vMag, 13.0f);
  EXPECT_TRUE(ui.messages().empty());
}

TEST(StarLocation, KeepsThe5000BrightestOrderedByVMag) {
  CalibrationState state;
  HeadlessUi ui;
  classicField(state, 400, 300, 10);
  std::mt19937 random(11);
  std::vector<float> mags;
  // 5001 on-image stars with distinct magnitudes in random order, and some off.
  for (int k = 0; k < 5001; ++k) mags.push_back(8.0f + 0.001f * k);
  std::shuffle(mags.begin(), mags.end(), random);
  for (int k = 0; k < 5001; ++k) {
    state.catalogue.catalogStars.push_back(starAt(20 + k % 360, 20 + (k / 360) * 15, mags[k]));
    if (k % 1000 == 0) state.catalogue.catalogStars.push_back(starAt(395, 150, 1.0f));  // in the dead zone
  }
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  ASSERT_EQ(state.catalogue.catalogStars.size(), 5000u);
  for (size_t k = 0; k < 5000; ++k) {
    EXPECT_TRUE(state.catalogue.catalogStars[k].onImage);
    EXPECT_FLOAT_EQ(state.catalogue.catalogStars[k].vMag, 8.0f + 0.001f * k) << k;
  }
}

TEST(StarLocation, NoStarOnTheImageShowsTheNoUsefulStarsMessage) {
  CalibrationState state;
  HeadlessUi ui;
  classicField(state, 200, 150, 10);
  state.catalogue.catalogStars = {starAt(5, 75), starAt(100, 145)};
  EXPECT_FALSE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                         state.pixels, state.plate, ui));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{noUsefulStarsText()});
  EXPECT_EQ(state.catalogue.catalogStars.size(), 2u);
  state.catalogue.catalogStars.clear();
  EXPECT_FALSE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                         state.pixels, state.plate, ui));
  EXPECT_EQ(ui.messages().size(), 2u);
}

TEST(StarLocation, AReadErrorDuringTheRefinementStopsThePassUnsortedAndUnshrunk) {
  CalibrationState state;
  HeadlessUi ui;
  classicField(state, 200, 150, 2);
  state.catalogue.catalogStars = {starAt(500, 500, 14.0f), starAt(100, 100, 12.0f), starAt(3, 3, 11.0f),
                        starAt(120, 100, 10.0f)};
  EXPECT_FALSE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                         state.pixels, state.plate, ui));
  EXPECT_EQ(ui.messages().size(), 1u);
  EXPECT_TRUE(state.run.pixelReadError);
  ASSERT_EQ(state.catalogue.catalogStars.size(), 4u);
  EXPECT_FLOAT_EQ(state.catalogue.catalogStars[0].vMag, 14.0f);
  EXPECT_FALSE(state.catalogue.catalogStars[3].onImage);  // never reached
}

TEST(StarLocation, AFailingProjectionStopsThePassWithItsOneMessage) {
  CalibrationState state;
  HeadlessUi ui;
  classicField(state, 200, 150, 10);
  state.plate.cdelt[1] = 0.0f;
  state.catalogue.catalogStars = {starAt(50, 50), starAt(60, 60), starAt(70, 70)};
  EXPECT_FALSE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                         state.pixels, state.plate, ui));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_NE(ui.messages()[0].find("... in function CalcXYFromWCS."), std::string::npos);
}

TEST(StarLocation, SExtractorMethodsStoreTheProjectionWithoutReadingAPixel) {
  for (bool relaxed : {false, true}) {
    CalibrationState state;
    HeadlessUi ui;
    setLinearPlateSolution(state, 150);
    state.images.imageInfo[redIndex].naxis1 = 200;  // no pixels loaded at all
    state.images.imageInfo[redIndex].naxis2 = 150;
    state.plate.deadZoneWidth = 10;
    state.settings.calibrationMethod = relaxed ? 3 : 2;
    state.catalogue.catalogStars = {starAt(60, 40, 12.0f), starAt(100, 20, 11.0f)};
    ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                          state.pixels, state.plate, ui));
    ASSERT_EQ(state.catalogue.catalogStars.size(), 2u);
    // The CDELT transform gives both SExtractor methods FITS positions (first
    // pixel 1), the convention of SExtractor's catalogues.
    int offset = 1;
    EXPECT_EQ(state.catalogue.catalogStars[0].x, 100 + offset);
    EXPECT_EQ(state.catalogue.catalogStars[0].y, 20 + offset);
    EXPECT_EQ(state.catalogue.catalogStars[1].x, 60 + offset);
    EXPECT_TRUE(ui.messages().empty());
  }
}

TEST(StarLocation, UsingRedFileTakesThePlateSolutionOfTheRedImage) {
  CalibrationState state;
  HeadlessUi ui;
  classicField(state, 200, 150, 10);
  state.images.fitsHeaders[redIndex] = state.images.fitsHeaders[wcsIndex];
  state.images.fitsHeaders[wcsIndex] = std::vector<std::string>{card("SIMPLE", "T"), card("END")};
  setPixel(state, redIndex, 120, 40, 80);  // where the red solution puts the star
  setPixel(state, redIndex, 40, 120, 90);  // where the WCS slot's (axes as DEC, RA) puts it
  state.catalogue.catalogStars = {starAt(120, 40)};
  ui.setText(Control::Edit5, "Using Red File");
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  EXPECT_EQ(state.catalogue.catalogStars[0].x, 120);
  state.catalogue.catalogStars = {starAt(120, 40)};
  ui.setText(Control::Edit5, "/images/m42_wcs.fit");
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  EXPECT_EQ(state.catalogue.catalogStars[0].x, 40);
}

// --- vertically flipped RGB data ---------------------------------------

TEST(StarLocationFlip, RefinesAroundTheMirroredRowOfAClassicArrayPosition) {
  // Hw = 1000: the star projected onto array row 300 lies on row 699 of the
  // mirrored data; its brightest pixel there is found and kept as it is.
  CalibrationState state;
  HeadlessUi ui;
  classicField(state, 800, 1000, 50);
  ui.setChecked(Control::flipForPixInsight, true);
  setPixel(state, redIndex, 401, 699, 300);
  setPixel(state, redIndex, 400, 300, 900);  // the unmirrored place holds another star
  state.catalogue.catalogStars = {starAt(400, 300)};
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  EXPECT_EQ(state.catalogue.catalogStars[0].x, 401);
  EXPECT_EQ(state.catalogue.catalogStars[0].y, 699);
}

TEST(StarLocationFlip, TestsTheMirroredRowAgainstTheDeadZone) {
  CalibrationState state;
  HeadlessUi ui;
  classicField(state, 800, 1000, 50);
  state.images.imageInfo[wcsIndex].naxis2 = 1100;  // mirrored rows are shifted by 100
  ui.setChecked(Control::flipForPixInsight, true);
  // Row 80 mirrors to 1019 (off); row 1040 (off unmirrored) mirrors to 59 (on).
  state.catalogue.catalogStars = {starAt(400, 80, 10.0f), starAt(300, 1040, 11.0f)};
  setPixel(state, redIndex, 300, 59, 40);
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  ASSERT_EQ(state.catalogue.catalogStars.size(), 1u);
  EXPECT_EQ(state.catalogue.catalogStars[0].y, 59);
}

TEST(StarLocationFlip, MirrorsAFitsPositionOfTheSExtractorMethodsAboutHwPlusOne) {
  CalibrationState state;
  HeadlessUi ui;
  setLinearPlateSolution(state, 1000);
  state.images.imageInfo[redIndex].naxis1 = 800;
  state.images.imageInfo[redIndex].naxis2 = 1000;
  state.plate.deadZoneWidth = 50;
  state.settings.calibrationMethod = 2;
  ui.setChecked(Control::flipForPixInsight, true);
  state.catalogue.catalogStars = {starAt(400, 299)};  // FITS row 300
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  EXPECT_EQ(state.catalogue.catalogStars[0].x, 401);
  EXPECT_EQ(state.catalogue.catalogStars[0].y, 701);  // FITS row 701 is array row 700, the mirror of 299
}

// A CD-matrix plate solution (FITS positions whatever the method) of an
// image 1000 rows high; returns the sky position of FITS pixel (x, y).
std::pair<float, float> cdPlateSolution(CalibrationState& state, Ui& ui, float x, float y) {
  state.plate.haveCDELT = false;
  state.images.fitsHeaders[wcsIndex] = std::vector<std::string>{
      card("SIMPLE", "T"),      card("CTYPE1", "'RA---TAN'"), card("CTYPE2", "'DEC--TAN'"),
      card("CRVAL1", "83.8"),   card("CRVAL2", "-5.4"),       card("CRPIX1", "400.5"),
      card("CRPIX2", "500.5"),  card("CD1_1", "-0.0003"),     card("CD1_2", "0.00001"),
      card("CD2_1", "0.00001"), card("CD2_2", "0.0003"),      card("END")};
  state.images.imageInfo[wcsIndex].naxis2 = 1000;
  float ra = 0, dec = 0;
  EXPECT_TRUE(getXY_RaDec(state.images, ui, wcsIndex, x, y, ra, dec));
  return {ra, dec};
}

// The row the refinement centres on, found with a pair of marker pixels: a
// faint one `near` rows from the expected centre and a bright one `far` rows
// beyond on the other side; the faint one wins only when the window centre
// is no further than `near` from it on that side.
int refinedRowWithMarkers(bool cdMatrix, int expectedCentre, int faintOffset, int brightOffset) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 800, 1000);
  state.plate.deadZoneWidth = 50;
  // The star projects onto row 300: a FITS row through the CD matrix, an
  // array row through the linear CDELT solution.
  float ra = 3.0f, dec = 3.0f;
  if (cdMatrix)
    std::tie(ra, dec) = cdPlateSolution(state, ui, 300.0f, 300.0f);
  else
    setLinearPlateSolution(state, 1000);
  ui.setChecked(Control::flipForPixInsight, true);
  setPixel(state, redIndex, 300, expectedCentre + faintOffset, 10);
  setPixel(state, redIndex, 300, expectedCentre + brightOffset, 20);
  CatalogStar star;
  star.ra = ra;
  star.dec = dec;
  state.catalogue.catalogStars = {star};
  EXPECT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  EXPECT_TRUE(ui.messages().empty());
  return state.catalogue.catalogStars[0].y;
}

TEST(StarLocationFlip, MirrorsTheCdMatrixFitsRowAboutHwPlusOneBeforeRefining) {
  // FITS row 300 mirrors to Hw + 1 - 300 = 701. A centre of exactly 701 sees
  // the faint marker 5 rows away on either side and not the bright one 6 rows
  // away on the other; one row off either way would see the bright one.
  EXPECT_EQ(refinedRowWithMarkers(true, 701, -5, +6), 696);
  EXPECT_EQ(refinedRowWithMarkers(true, 701, +5, -6), 706);
}

TEST(StarLocationFlip, MirrorsTheCdeltArrayRowAboutHwMinusOneBeforeRefining) {
  EXPECT_EQ(refinedRowWithMarkers(false, 699, -5, +6), 694);
  EXPECT_EQ(refinedRowWithMarkers(false, 699, +5, -6), 704);
}

// --- large catalogues: the windows refined on the workers -------------------

// A Classic 400 x 300 field of random red pixels (equal values among them)
// with `count` stars inside the dead zone of 10, magnitudes with many ties.
void largeCatalogue(CalibrationState& state, size_t count) {
  classicField(state, 400, 300, 10);
  std::mt19937 random(2029);
  std::vector<int32_t> red(400 * 300);
  for (int32_t& v : red) v = static_cast<int32_t>(random() % 1000);
  state.pixels.imageData[redIndex] = red;
  for (size_t k = 0; k < count; ++k)
    state.catalogue.catalogStars.push_back(starAt(static_cast<int>(11 + random() % 378),
                                                  static_cast<int>(11 + random() % 278),
                                                  static_cast<float>(random() % 50) / 10.0f));
}

// Where the location puts the star when it is the only one.
PixelPosition locatedAlone(CalibrationState& state, HeadlessUi& ui, const CatalogStar& star) {
  CatalogStar alone = star;
  alone.x = alone.y = 0;
  state.catalogue.catalogStars = {alone};
  EXPECT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  return {state.catalogue.catalogStars[0].x, state.catalogue.catalogStars[0].y};
}

TEST(StarLocationLarge, EveryStarGetsThePositionItGetsAloneAndTheBrightestAreKeptInOrder) {
  CalibrationState state;
  HeadlessUi ui;
  largeCatalogue(state, 30000);
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  EXPECT_TRUE(ui.messages().empty());
  const std::vector<CatalogStar> located = state.catalogue.catalogStars;
  ASSERT_EQ(located.size(), maxLocatedStars);
  EXPECT_TRUE(std::is_sorted(located.begin(), located.end(),
                             [](const CatalogStar& a, const CatalogStar& b) { return a.vMag < b.vMag; }));
  for (size_t k = 0; k < located.size(); ++k) {
    PixelPosition alone = locatedAlone(state, ui, located[k]);
    ASSERT_EQ(std::make_pair(located[k].x, located[k].y), std::make_pair(alone.x, alone.y)) << "star " << k;
  }
}

struct FailingStarCase {
  const char* name;
  size_t index;  // where the star whose window reaches outside the channel lies
};

class StarLocationLargeFailure : public ::testing::TestWithParam<FailingStarCase> {};

TEST_P(StarLocationLargeFailure, AReadErrorReportsOnceAndKeepsTheStarsRefinedBeforeIt) {
  const size_t failing = GetParam().index;
  CalibrationState state;
  HeadlessUi ui;
  largeCatalogue(state, 30000);
  state.plate.deadZoneWidth = 2;  // lets a star at (3, 3) in, its window reaching row -2
  state.catalogue.catalogStars.insert(state.catalogue.catalogStars.begin() + static_cast<ptrdiff_t>(failing),
                                      starAt(3, 3, 1.0f));
  const std::vector<CatalogStar> before = state.catalogue.catalogStars;
  EXPECT_FALSE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                         state.pixels, state.plate, ui));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{pixelReadErrorText()});
  EXPECT_TRUE(state.run.pixelReadError);
  const std::vector<CatalogStar> after = state.catalogue.catalogStars;  // unsorted, whole
  ASSERT_EQ(after.size(), before.size());
  ui.clearEvents();
  state.plate.deadZoneWidth = 10;
  for (size_t k = 0; k < after.size(); k += k + 1 < failing ? 97 : 1) {
    if (k < failing) {
      ASSERT_TRUE(after[k].onImage) << k;
      PixelPosition alone = locatedAlone(state, ui, before[k]);
      ASSERT_EQ(std::make_pair(after[k].x, after[k].y), std::make_pair(alone.x, alone.y)) << k;
    } else if (k > failing) {
      ASSERT_FALSE(after[k].onImage) << k;  // never reached: as it was
      ASSERT_EQ(std::make_pair(after[k].x, after[k].y), std::make_pair(0, 0)) << k;
    }
    if (k > failing + 50) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StarLocationLargeFailure,
                         ::testing::Values(FailingStarCase{"First", 0}, FailingStarCase{"Middle", 17000},
                                           FailingStarCase{"Last", 30000}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the two orderings ------------------------------------------------

TEST(StarOrderings, PutOnImageStarsFirstAndOrderByVMagForEverySize) {
  std::mt19937 random(7);
  for (int n : {0, 1, 2, 3, 4, 5, 16, 17, 100, 1001}) {
    CalibrationState state;
    HeadlessUi ui;
    for (int k = 0; k < n; ++k) {
      CatalogStar star;
      star.vMag = static_cast<float>(random() % 12) / 2.0f;  // many equal keys
      star.onImage = random() % 3 != 0;
      state.catalogue.catalogStars.push_back(star);
    }
    auto onImage = std::count_if(state.catalogue.catalogStars.begin(), state.catalogue.catalogStars.end(),
                                 [](const CatalogStar& s) { return s.onImage; });
    int before = ui.processMessagesCount();
    ASSERT_TRUE(sort_SDSS_IfOnImage(state.catalogue, ui));
    EXPECT_EQ(ui.processMessagesCount(), before + 1);
    EXPECT_TRUE(std::is_partitioned(state.catalogue.catalogStars.begin(), state.catalogue.catalogStars.end(),
                                    [](const CatalogStar& s) { return s.onImage; }));
    EXPECT_EQ(
        std::count_if(state.catalogue.catalogStars.begin(), state.catalogue.catalogStars.begin() + onImage,
                      [](const CatalogStar& s) { return s.onImage; }),
        onImage);
    ASSERT_TRUE(sort_SDSS_By_gMag(state.catalogue, ui));
    EXPECT_TRUE(std::is_sorted(state.catalogue.catalogStars.begin(), state.catalogue.catalogStars.end(),
                               [](const CatalogStar& a, const CatalogStar& b) { return a.vMag < b.vMag; }))
        << n;
  }
}

TEST(StarOrderings, EqualKeysEndInTheOrderOfTheGappedExchangesNotInArrayOrder) {
  // Five records: gap 2, then 1. Records are told apart by x.
  auto order = [](const CalibrationState& state) {
    std::vector<int> xs;
    for (const CatalogStar& s : state.catalogue.catalogStars) xs.push_back(s.x);
    return xs;
  };
  CalibrationState state;
  HeadlessUi ui;
  const float mags[] = {1, 1, 2, 1, 1};
  for (int k = 0; k < 5; ++k) {
    CatalogStar star;
    star.x = k;
    star.vMag = mags[k];
    star.onImage = k == 4;
    state.catalogue.catalogStars.push_back(star);
  }
  CalibrationState byImage = state;
  ASSERT_TRUE(sort_SDSS_By_gMag(state.catalogue, ui));
  EXPECT_EQ(order(state), (std::vector<int>{0, 1, 4, 3, 2}));
  ASSERT_TRUE(sort_SDSS_IfOnImage(byImage.catalogue, ui));
  EXPECT_EQ(order(byImage), (std::vector<int>{4, 1, 0, 3, 2}));
}

TEST(StarOrderings, ExchangeRecordsWhole) {
  CalibrationState state;
  HeadlessUi ui;
  for (int k = 0; k < 6; ++k) {
    CatalogStar star = starAt(k, 10 * k, static_cast<float>(6 - k));
    star.x = k;
    star.bMag = 20.0f + k;
    state.catalogue.catalogStars.push_back(star);
  }
  ASSERT_TRUE(sort_SDSS_By_gMag(state.catalogue, ui));
  for (int k = 0; k < 6; ++k) {
    const CatalogStar& s = state.catalogue.catalogStars[k];
    EXPECT_FLOAT_EQ(s.vMag, static_cast<float>(k + 1));
    EXPECT_EQ(s.x, 5 - k);
    EXPECT_FLOAT_EQ(s.bMag, 25.0f - k);
    EXPECT_FLOAT_EQ(s.dec, static_cast<float>(10 * (5 - k)) / 100.0f);
  }
}

}  // namespace
}  // namespace vellumar
