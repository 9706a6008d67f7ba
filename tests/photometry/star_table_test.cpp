/*
 * Checks the filling of the star table through a headless user interface that records cells, row
 * counts and messages. A test paints constant squares into an image, lists stars at those places
 * in the catalogue, calls fillGrid and reads the grid back. The measured path runs from the
 * crowding test through the choice of aperture, the channel means and the background to the
 * red/green and red/blue ratios. getApertureSize and getStarFluxForAperture are also called
 * directly, so a wrong ratio can be traced to the step that caused it. Squares overwrite what was
 * painted before them, so the order of painting matters wherever they overlap.
 */
#include <gtest/gtest.h>

#include "photometry/background.h"
#include "photometry/star_table.h"
#include "photometry_fixture.h"

namespace vellumar {
namespace {

using testing::fillSquare;
using testing::locatedStar;
using testing::makeImage;
using testing::setPixel;

constexpr Control table = Control::StringGrid1;

// A star of constant value in each channel over the square of half-width r.
void paintStar(CalibrationState& state, int x, int y, int r, int32_t red, int32_t green, int32_t blue) {
  // A half-width r covers (2r + 1) x (2r + 1) pixels, so r = 1 fills exactly the 3 x 3 aperture of
  // setting 1 and the channel means equal the painted values.
  fillSquare(state, redIndex, x, y, r, red);
  fillSquare(state, greenIndex, x, y, r, green);
  fillSquare(state, blueIndex, x, y, r, blue);
}

// A Star Centers Only field of 400 x 300 pixels, all 0, minimum flux 50.
void centersOnlyField(CalibrationState& state) {
  // The pixels around a painted star stay 0, so an aperture larger than the star lowers its means.
  // A star whose flux is below 50 in a channel is dropped, which tests with fainter stars avoid by
  // lowering the minimum.
  makeImage(state, 400, 300);
  state.settings.PhotometricMethod = starCentersOnly;
  state.catalogue.minStarValue = 50;
}

// Reads the nine columns in the order of the titles: Y/N, the red, green and blue figures,
// magnitude, b-v, x, y and aperture. Row 0 holds the titles, so the first star is in row 1.
std::vector<std::string> tableRow(const HeadlessUi& ui, int row) {
  std::vector<std::string> cells;
  for (int col = 0; col < 9; ++col) cells.push_back(ui.cell(table, col, row));
  return cells;
}

// The blanks are part of the titles and are compared exactly. Starting from 40 rows shows that the
// layout sets the count to 10 whatever it was before.
TEST(SetStarTableLayout, WritesTheNineTitlesWithTheirBlanksAndTenRows) {
  HeadlessUi ui;
  ui.setRowCount(table, 40);
  setStarTableLayout(ui, nomadMode);
  EXPECT_EQ(tableRow(ui, 0), (std::vector<std::string>{"   Y/N", "  Red", " Green", "  Blue", " bMag",
                                                       "   b-v ", "    X", "    Y", "ApSize"}));
  EXPECT_EQ(ui.rowCount(table), 10);
}

// Green and blue columns hold red divided by that channel: 1200 / 1000 = 1.20 and 1200 / 800 =
// 1.50. Positions are padded to four characters.
TEST(FillGrid, WritesTheRatiosPositionsAndApertureInTheirFormats) {
  CalibrationState state;
  HeadlessUi ui;
  centersOnlyField(state);
  paintStar(state, 85, 160, 1, 1200, 1000, 800);
  paintStar(state, 1000 / 4, 12, 1, 1003, 3000, 77);
  state.catalogue.catalogStars = {locatedStar(85, 160, 12.3449f, 0.655f), locatedStar(250, 12, 9.0f, -0.1f)};
  ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, 1));
  // The float nearest 0.655 lies just below it, so two decimals give 0.65 and not 0.66.
  EXPECT_EQ(tableRow(ui, 1), (std::vector<std::string>{"Yes", "1.000", "1.20", "1.50", "12.34", "0.65",
                                                       "  85", " 160", " 3 x 3"}));
  // 1003 / 3000 = 0.334 and 1003 / 77 = 13.026: a ratio may fall below 1 or need two digits before
  // the point.
  EXPECT_EQ(tableRow(ui, 2), (std::vector<std::string>{"Yes", "1.000", "0.33", "13.03", "9.00", "-0.10",
                                                       " 250", "  12", " 3 x 3"}));
  // One title row and two stars: a successful fill trims the table to the measured stars.
  EXPECT_EQ(ui.rowCount(table), 3);
  ASSERT_EQ(state.results.greenRatios.size(), 2u);
  EXPECT_FLOAT_EQ(state.results.greenRatios[0], 1.2f);
  EXPECT_FLOAT_EQ(state.results.blueRatios[0], 1.5f);
  EXPECT_FLOAT_EQ(state.results.blueRatios[1], 1003.0f / 77.0f);
  EXPECT_TRUE(ui.messages().empty());
}

// The width of four is a minimum, not a limit: 10500 is written whole, while 10 still gets its two
// leading blanks.
TEST(FillGrid, FormatsPositionsOfMoreThanFourDigitsInFull) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 12000, 20);
  state.settings.PhotometricMethod = starCentersOnly;
  paintStar(state, 10500, 10, 1, 500, 500, 500);
  state.catalogue.catalogStars = {locatedStar(10500, 10)};
  ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, 1));
  EXPECT_EQ(ui.cell(table, 6, 1), "10500");
  EXPECT_EQ(ui.cell(table, 7, 1), "  10");
}

// dx and dy place the second star relative to the first, which is at (100, 100). secondMeasured
// tells whether it gets a row of its own.
struct CrowdingCase {
  const char* name;
  int dx, dy;
  bool secondMeasured;
};

class FillGridCrowding : public ::testing::TestWithParam<CrowdingCase> {};

// A later star is skipped when both distances are at most 24. With offsets 20 and 30 the second
// distance frees it; with 24 and -24 both are still inside, since the sign does not count and the
// limit itself blocks.
TEST_P(FillGridCrowding, SkipsALaterStarWithin24PixelsInBothDirections) {
  const CrowdingCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  centersOnlyField(state);
  paintStar(state, 100, 100, 1, 900, 900, 900);
  paintStar(state, 100 + c.dx, 100 + c.dy, 1, 500, 500, 500);
  state.catalogue.catalogStars = {locatedStar(100, 100), locatedStar(100 + c.dx, 100 + c.dy)};
  ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, 1));
  // Both painted stars are bright enough to be used, so a count of 2, the titles and one star, can
  // come only from the crowding test.
  EXPECT_EQ(ui.rowCount(table), c.secondMeasured ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, FillGridCrowding,
                         ::testing::Values(CrowdingCase{"Apart20And30", 20, 30, true},
                                           CrowdingCase{"Apart20And24", 20, 24, false},
                                           CrowdingCase{"Apart24AndMinus24", 24, -24, false},
                                           CrowdingCase{"Apart25And0", 25, 0, true},
                                           CrowdingCase{"Apart0AndMinus25", 0, -25, true},
                                           CrowdingCase{"SamePlace", 0, 0, false},
                                           CrowdingCase{"OneLeftAnd24Down", -1, 24, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A star's position is kept for the crowding test before its flux is judged. A dropped star gets
// no row, so its position stays in the slot until the next measured star overwrites it. A skipped
// star takes no slot: D is also within 24 of B, yet it is measured.
TEST(FillGrid, ARefusedStarBlocksItsNeighboursUntilAMeasuredStarTakesItsSlot) {
  CalibrationState state;
  HeadlessUi ui;
  centersOnlyField(state);
  state.catalogue.minStarValue = 100;
  paintStar(state, 100, 100, 1, 10, 10, 10);     // A: too faint, dropped
  paintStar(state, 110, 110, 1, 500, 500, 500);  // B: within 24 of A, skipped
  paintStar(state, 300, 200, 1, 700, 350, 700);  // C: measured, takes A's slot
  paintStar(state, 105, 95, 1, 600, 300, 200);   // D: A no longer blocks
  state.catalogue.catalogStars = {locatedStar(100, 100), locatedStar(110, 110), locatedStar(300, 200),
                        locatedStar(105, 95)};
  ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, 1));
  ASSERT_EQ(ui.rowCount(table), 3);
  EXPECT_EQ(ui.cell(table, 6, 1), " 300");
  EXPECT_EQ(ui.cell(table, 6, 2), " 105");
  // 600 / 200 = 3.00 shows that row 2 holds D's own fluxes.
  EXPECT_EQ(ui.cell(table, 3, 2), "3.00");
}

// Reaching the level is enough: blue at 40000 drops A, while green at 49999 against 50000 keeps C.
// One pixel decides, even though the mean of the 25 stays far below the level. Setting 2 covers x
// = 198 to 202 for D, so the bright pixel at 203 is not read.
TEST(FillGrid, AStarWhoseApertureReachesALevelInAnyChannelIsDroppedCountedAndStillBlocks) {
  CalibrationState state;
  HeadlessUi ui;
  centersOnlyField(state);
  state.pixels.saturationLevels = {0, 60000, 50000, 40000};
  paintStar(state, 100, 100, 2, 900, 800, 600);  // A: blue reaches 40000 at a corner
  setPixel(state, blueIndex, 102, 98, 40000);
  paintStar(state, 110, 112, 2, 900, 800, 600);  // B: within 24 of A, skipped
  paintStar(state, 300, 200, 2, 900, 800, 600);  // C: one below green's level
  setPixel(state, greenIndex, 300, 200, 49999);
  paintStar(state, 200, 150, 2, 900, 800, 600);  // D: the clipped pixel just outside
  setPixel(state, redIndex, 203, 150, 65535);
  state.catalogue.catalogStars = {locatedStar(100, 100), locatedStar(110, 112), locatedStar(300, 200),
                        locatedStar(200, 150)};
  ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, 2));
  ASSERT_EQ(ui.rowCount(table), 3);
  EXPECT_EQ(ui.cell(table, 6, 1), " 300");
  EXPECT_EQ(ui.cell(table, 6, 2), " 200");
  // B was skipped as crowded before its aperture was judged, so A alone is counted.
  EXPECT_EQ(state.measurements.saturatedStarCount, 1);

  // The same field with no level set gives A, C and D, as without the test.
  state.pixels.saturationLevels = {noSaturationLevel, noSaturationLevel, noSaturationLevel,
                                   noSaturationLevel};
  // The same state is filled again, so a count of 0 also shows that each fill starts counting
  // afresh. B remains skipped, because A blocks it whether A is measured or dropped.
  ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, 2));
  EXPECT_EQ(ui.rowCount(table), 4);
  EXPECT_EQ(state.measurements.saturatedStarCount, 0);
}

// A blank pixel has no value: a star whose measurement read one in any
// channel is not used; one just beyond what was read is no matter.
TEST(FillGrid, AStarWhoseMeasurementReadsABlankPixelIsNotUsed) {
  // dx and dy place the blank pixel relative to the star's centre. With setting 2 the aperture
  // reaches a distance of 2; with Auto the reach differs by channel, since the rings are searched
  // in red alone.
  struct Case {
    const char* name;
    int channel, dx, dy;
    int32_t aperture;  // the setting; 0 Auto
    bool used;
  };
  // In the Auto cases the ring at 4 has mean 100, below a third of 900, so the search stops there
  // after reading it. A blank in that ring therefore counts in red, but not in green, whose flux
  // is read over 7 x 7 only.
  for (const Case& c : {Case{"GreenInTheAperture", greenIndex, 2, -2, 2, false},
                        Case{"RedAtTheCentre", redIndex, 0, 0, 2, false},
                        Case{"BlueJustOutside", blueIndex, 3, 0, 2, true},
                        // Auto: the rings grow to half-width 3 and the ring at 4 is read in red.
                        Case{"RedInTheLastRingTheAutoApertureRead", redIndex, 4, 4, 0, false},
                        Case{"GreenBeyondTheAutoAperture", greenIndex, 4, 4, 0, true},
                        Case{"RedBeyondTheRingsRead", redIndex, 5, 0, 0, true}}) {
    SCOPED_TRACE(c.name);
    CalibrationState state;
    HeadlessUi ui;
    centersOnlyField(state);
    // Rings of 900 out to half-width 3, then 100: the Auto aperture is 7 x 7.
    fillSquare(state, redIndex, 100, 100, 4, 100);
    // Painted after the wider square of 100, which would otherwise erase the star's red rings.
    paintStar(state, 100, 100, 3, 900, 800, 600);
    setPixel(state, c.channel, 100 + c.dx, 100 + c.dy, blankPixel);
    // The blank value and the channel's count of blanks are set together so that the state agrees
    // with itself.
    state.pixels.channelRanges[c.channel].blankPixels = 1;
    // Far enough away not to be crowded, this star shows that the fill goes on after an unusable
    // one. It lands in row 2 or row 1 depending on whether the first star was used.
    paintStar(state, 300, 200, 2, 900, 800, 600);  // a star without blanks
    state.catalogue.catalogStars = {locatedStar(100, 100), locatedStar(300, 200)};
    ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                         state.pixels, state.catalogue, ui, c.aperture));
    EXPECT_EQ(ui.rowCount(table), c.used ? 3 : 2);
    EXPECT_EQ(ui.cell(table, 6, c.used ? 2 : 1), " 300");
    // A star lost to a blank pixel is not counted among the saturated ones.
    EXPECT_EQ(state.measurements.saturatedStarCount, 0);
  }
}

// The mean is truncated before the ratio is taken: 100 / 50 = 2.00, where 100.98 / 50 would print
// 2.02. The raised red pixel sits in a corner of the square, so it also proves that the full 49
// pixels are read.
TEST(FillGrid, TheSetting7x7AveragesThe49PixelsOfEveryStar) {
  CalibrationState state;
  HeadlessUi ui;
  centersOnlyField(state);
  // Lowered from 50 because the blue flux is only 25.
  state.catalogue.minStarValue = 20;
  for (int x : {100, 200}) {
    paintStar(state, x, 150, 3, 100, 50, 25);
    setPixel(state, redIndex, x + 3, 150 - 3, 148);  // sum 4948: mean 100.98 truncates to 100
    setPixel(state, greenIndex, x + 4, 150, 90000);  // just outside the square
  }
  state.catalogue.catalogStars = {locatedStar(100, 150), locatedStar(200, 150)};
  ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, 3));
  for (int row : {1, 2}) {
    EXPECT_EQ(ui.cell(table, 8, row), " 7 x 7");
    EXPECT_EQ(ui.cell(table, 2, row), "2.00");
    EXPECT_EQ(ui.cell(table, 3, row), "4.00");
  }
}

// Settings 1 to 5 are themselves the half-widths. The painted square has half-width 5 so that it
// fills even the largest aperture, and each text is six characters long.
TEST(FillGrid, WritesEachApertureText) {
  const char* texts[] = {" 3 x 3", " 5 x 5", " 7 x 7", " 9 x 9", " 11x11"};
  for (int setting = 1; setting <= 5; ++setting) {
    CalibrationState state;
    HeadlessUi ui;
    centersOnlyField(state);
    paintStar(state, 100, 100, 5, 400, 400, 400);
    state.catalogue.catalogStars = {locatedStar(100, 100)};
    ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                         state.pixels, state.catalogue, ui, setting));
    EXPECT_EQ(ui.cell(table, 8, 1), texts[setting - 1]);
  }
}

// A star at (50, 50) of the red channel whose square of half-width 1 and
// whose rings at distances 2 .. 6 have the given constant values.
void paintRings(CalibrationState& state, const std::array<int32_t, 6>& values) {
  // Painted from the outside in: each smaller square overwrites the middle of the one before and
  // leaves just its ring at distance r. In the opposite order the last square would cover
  // everything.
  for (int r = 6; r >= 1; --r) fillSquare(state, redIndex, 50, 50, r, values[r - 1]);
}

// halfWidth is the expected result, from 1 for 3 x 3 to 5 for 11 x 11.
struct ApertureCase {
  const char* name;
  std::array<int32_t, 6> values;  // 3 x 3 mean, then rings 2 .. 6
  int32_t background;
  int32_t halfWidth;
};

class GetApertureSize : public ::testing::TestWithParam<ApertureCase> {};

// The 3 x 3 mean less the background sets two thresholds: a third of it and that mean over 4.5.
// The aperture grows while a ring is at or above the third. The first ring below it ends the
// search, but is still included if it reaches the lower limit. For 900, rings 600 and 350 pass
// 300; then 250 is kept by the limit of 200, giving half-width 4, while 150 is not, giving 3.
TEST_P(GetApertureSize, GrowsWhileRingsStayAtAThirdAndKeepsAFinalRingAboveCentreOver4Point5) {
  const ApertureCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 100, 100);
  paintRings(state, c.values);
  EXPECT_EQ(getApertureSize(state.run, state.images, state.pixels, ui, 50, 50, c.background), c.halfWidth);
  EXPECT_TRUE(ui.messages().empty());
}

// With background 300, means 1200, 900, 650 and 550 become 900, 600, 350 and 250, the first case
// again. Without it the third is 400, so even the ring of 420 passes and the aperture reaches 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetApertureSize,
    ::testing::Values(
        // third 300, limit 200
        ApertureCase{"Rings600_350_250Give9x9", {900, 600, 350, 250, 0, 0}, 0, 4},
        ApertureCase{"Rings600_350_150Give7x7", {900, 600, 350, 150, 0, 0}, 0, 3},
        ApertureCase{"RingAtExactlyAThirdGrows", {900, 600, 300, 300, 100, 0}, 0, 4},
        ApertureCase{"RingAtExactlyTheLimitIsKept", {900, 200, 0, 0, 0, 0}, 0, 2},
        ApertureCase{"FirstRingBelowTheLimitGives3x3", {900, 199, 0, 0, 0, 0}, 0, 1},
        ApertureCase{"NeverBelowAThirdStopsAt11x11", {900, 900, 900, 900, 900, 900}, 0, 5},
        ApertureCase{"TheBackgroundIsSubtractedFromEveryMean", {1200, 900, 650, 550, 0, 0}, 300, 4},
        ApertureCase{"WithoutTheBackgroundTheSameStarGrows", {1200, 900, 650, 550, 420, 0}, 0, 5},
        // Every ring of a blank patch is at or above a third of its 0.
        ApertureCase{"ABlankPatchGrowsTo11x11", {0, 0, 0, 0, 0, 0}, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Radius 1 averages the whole 3 x 3 square, while radius 2 averages just the 16 pixels around it:
// 160 / 16 = 10, untouched by the 90s inside. The background is subtracted after the mean, 815 /
// 9, has been truncated to 90.
TEST(GetStarFluxForAperture, AveragesTheSquareForRadiusOneAndTheRingBeyond) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 100, 100);
  fillSquare(state, blueIndex, 50, 50, 1, 90);
  setPixel(state, blueIndex, 50, 50, 95);   // 3 x 3 sum 815: mean 90
  setPixel(state, blueIndex, 52, 48, 160);  // one of the 16 ring pixels at distance 2
  EXPECT_EQ(getStarFluxForAperture(state.run, state.images, state.pixels, ui, blueIndex, 50, 50, 1, 0), 90);
  // The result is not raised to zero here, so a negative value alone does not mean a failed read.
  EXPECT_EQ(getStarFluxForAperture(state.run, state.images, state.pixels, ui, blueIndex, 50, 50, 1, 100),
            -10);
  EXPECT_EQ(getStarFluxForAperture(state.run, state.images, state.pixels, ui, blueIndex, 50, 50, 2, 0), 10);
  EXPECT_EQ(getStarFluxForAperture(state.run, state.images, state.pixels, ui, blueIndex, 50, 50, 2, 3), 7);
  // The square around (0, 0) reaches row and column -1, which gives the value -10000 and a
  // message.
  EXPECT_EQ(getStarFluxForAperture(state.run, state.images, state.pixels, ui, blueIndex, 0, 0, 1, 0), -10000);
  EXPECT_EQ(ui.messages().size(), 1u);
}

TEST(FillGrid, StarCentersOnlyWithAutoUsesTheRedLevelOfCell00OfAnEarlierEstimation) {
  // Raw rings 1200, 900, 650, 550, 420: with the earlier estimation's 300
  // subtracted the aperture is 9 x 9, without it 11 x 11. The fluxes
  // themselves are not background-subtracted in this method.
  for (bool earlierEstimation : {true, false}) {
    CalibrationState state;
    HeadlessUi ui;
    makeImage(state, 100, 100);
    state.settings.PhotometricMethod = starCentersOnly;
    paintRings(state, {1200, 900, 650, 550, 420, 0});
    // A constant 100 in both other channels makes the green ratio the red mean over 100, so the
    // cell shows which aperture was averaged.
    for (int c : {greenIndex, blueIndex}) fillSquare(state, c, 50, 50, 5, 100);
    // The other levels are decoys. Red's 5 would leave the aperture at 11 x 11, and the 1000 of
    // green or blue would push the first ring below zero and give 3 x 3. Without an estimation the
    // levels stay empty and nothing is subtracted.
    if (earlierEstimation)
      state.measurements.bgLevels = {{{300, 5}, {7, 8}}, {{1000, 0}, {0, 0}}, {{1000, 0}, {0, 0}}};
    state.catalogue.catalogStars = {locatedStar(50, 50)};
    ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                         state.pixels, state.catalogue, ui, 0));
    EXPECT_EQ(ui.cell(table, 8, 1), earlierEstimation ? " 9 x 9" : " 11x11");
    // Red mean over 9 x 9: (9 * 1200 + 16 * 900 + 24 * 650 + 32 * 550) / 81 = 720;
    // over 11 x 11 with 40 * 420 more: 621.
    EXPECT_EQ(ui.cell(table, 2, 1), earlierEstimation ? "7.20" : "6.21");
  }
}

// The method is left at its default, which subtracts the level of the star's cell from each flux.
// The cell is looked up before the crowding test, so even a skipped star changes the cell that a
// later star outside the grid inherits.
TEST(FillGrid, LocalBackgroundSubtractsTheCellLevelAndCarriesTheCellOver) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 400, 200);
  state.catalogue.minStarValue = 50;
  // Two cells side by side (rows 20..179; columns 20..109 and 110..379); the
  // second's levels are 100 in every channel.
  state.measurements.bgGrid = {{GridCell{20, 179, 20, 109}}, {GridCell{20, 179, 110, 379}}};
  state.measurements.bgLevels = {{{0}, {100}}, {{0}, {100}}, {{0}, {100}}};
  paintStar(state, 100, 100, 1, 700, 700, 700);  // A in cell 0
  paintStar(state, 120, 110, 1, 1300, 1100,
            900);  // B in cell 1, crowded by A: skipped, yet its cell is taken
  paintStar(state, 390, 190, 1, 1300, 1100, 900);  // C outside both cells: B's cell carries over
  state.catalogue.catalogStars = {locatedStar(100, 100), locatedStar(120, 110), locatedStar(390, 190)};
  ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, 1));
  ASSERT_EQ(ui.rowCount(table), 3);
  EXPECT_EQ(ui.cell(table, 2, 1), "1.00");
  EXPECT_EQ(ui.cell(table, 6, 2), " 390");
  // Without the subtraction the ratio would be 1300 / 1100 = 1.18, so 1.20 proves that C used the
  // level of 100 and not cell 0's level of 0.
  EXPECT_EQ(ui.cell(table, 2, 2), "1.20");  // (1300 - 100) / (1100 - 100)
  EXPECT_EQ(ui.cell(table, 3, 2), "1.50");
}

// Green is 150 - 200 = -50, raised to 0 and so below the minimum of 1. Dropping the only star
// makes fillGrid return false, but this is an ordinary outcome and gives no message.
TEST(FillGrid, ANegativeBackgroundSubtractedFluxIsRaisedToZeroAndTheStarDropped) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 100, 100);
  state.catalogue.minStarValue = 1;
  state.measurements.bgGrid = {{GridCell{0, 99, 0, 99}}};
  state.measurements.bgLevels = {{{200}}, {{200}}, {{200}}};
  paintStar(state, 50, 50, 1, 500, 150, 500);
  state.catalogue.catalogStars = {locatedStar(50, 50)};
  EXPECT_FALSE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                        state.pixels, state.catalogue, ui, 1));
  EXPECT_EQ(ui.rowCount(table), 10);
  EXPECT_TRUE(ui.messages().empty());
  // With a minimum of 0 the zero green flux gives no ratio: still dropped,
  // and the fill goes on with the next star.
  state.catalogue.minStarValue = 0;
  // The new star is 30 pixels away in both directions, beyond the 24 within which the dropped star
  // could block it.
  paintStar(state, 20, 20, 1, 700, 700, 700);
  state.catalogue.catalogStars.push_back(locatedStar(20, 20));
  EXPECT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, 1));
  EXPECT_EQ(ui.rowCount(table), 2);
  EXPECT_EQ(ui.cell(table, 6, 1), "  20");
  EXPECT_TRUE(ui.messages().empty());
}

// Grid and levels are both empty here. The failed lookup comes back to the caller as a message and
// a false result, not as an exception.
TEST(FillGrid, LocalBackgroundWithoutLevelsIsARangeError) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 100, 100);
  paintStar(state, 50, 50, 1, 500, 500, 500);
  state.catalogue.catalogStars = {locatedStar(50, 50)};
  EXPECT_FALSE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                        state.pixels, state.catalogue, ui, 2));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Range check error... in function fillGrid."});
}

// Setting 1 meets the edge while reading the fixed square, Auto while searching for the aperture;
// both must stop the fill with a single message and leave pixelReadError set.
TEST(FillGrid, AReadOutsideAChannelReportsOnceAndKeepsTheRowsSoFar) {
  for (int32_t setting : {1, 0}) {
    CalibrationState state;
    HeadlessUi ui;
    centersOnlyField(state);
    paintStar(state, 100, 100, 1, 900, 900, 900);
    // A star whose refinement found nothing above 0 sits at (0, 0).
    state.catalogue.catalogStars = {locatedStar(100, 100), locatedStar(0, 0), locatedStar(200, 200)};
    EXPECT_FALSE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                          state.pixels, state.catalogue, ui, setting));
    EXPECT_EQ(ui.messages().size(), 1u) << setting;
    EXPECT_TRUE(state.run.pixelReadError);
    // Four is the title row plus the three catalogue stars, although one was measured: after a
    // read error the row count does not tell how many rows are filled.
    EXPECT_EQ(ui.rowCount(table), 4);
    EXPECT_EQ(ui.cell(table, 0, 1), "Yes");
  }
}

// Green keeps 150 of its 300 rows, so row 200 exists in red but not in green. Red is 0 there,
// below the minimum, yet the error is still reported: a faint red flux does not spare the reading
// of green.
TEST(FillGrid, AGreenChannelSmallerThanRedIsAReadErrorToo) {
  CalibrationState state;
  HeadlessUi ui;
  centersOnlyField(state);
  state.pixels.imageData[greenIndex].resize(400 * 150);
  paintStar(state, 100, 100, 1, 900, 0, 900);
  state.catalogue.catalogStars = {locatedStar(100, 200)};
  EXPECT_FALSE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                        state.pixels, state.catalogue, ui, 1));
  EXPECT_EQ(ui.messages().size(), 1u);
}

// An empty catalogue and one without a usable star end alike. Red at 49 misses the minimum of 50
// by one, and the bright green and blue do not make up for it.
TEST(FillGrid, NoUsableStarSetsTenRowsAndGivesFalseWithoutAMessage) {
  CalibrationState state;
  HeadlessUi ui;
  centersOnlyField(state);
  EXPECT_FALSE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                        state.pixels, state.catalogue, ui, 1));  // an empty catalogue
  EXPECT_EQ(ui.rowCount(table), 10);
  paintStar(state, 100, 100, 1, 49, 900, 900);
  state.catalogue.catalogStars = {locatedStar(100, 100)};
  // Set to 30 so that the 10 checked below must come from the second fill and not from the first.
  ui.setRowCount(table, 30);
  EXPECT_FALSE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                        state.pixels, state.catalogue, ui, 1));
  EXPECT_EQ(ui.rowCount(table), 10);
  EXPECT_TRUE(ui.messages().empty());
}

// Covers both sides of the valid range, including 6, the first value above it. The four dots in
// the expected text are the sentence's own full stop followed by the three that introduce the
// function name.
TEST(FillGrid, RefusesAnApertureSettingOutside0To5) {
  for (int32_t setting : {-1, 6, 100}) {
    CalibrationState state;
    HeadlessUi ui;
    centersOnlyField(state);
    state.catalogue.catalogStars = {locatedStar(100, 100)};
    EXPECT_FALSE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                          state.pixels, state.catalogue, ui, setting));
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"The aperture setting " + std::to_string(setting) +
                                       " is outside 0 (Auto) to 5 (11 x 11).... in function fillGrid."});
  }
}

}  // namespace
}  // namespace vellumar
