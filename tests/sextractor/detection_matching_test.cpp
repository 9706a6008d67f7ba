// Sorting the detections, finding a catalogue star's detection, and filling
// the star table from the matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "sextractor/sextractor_catalog.h"

namespace vellumar {
namespace {

// Follows detections from the unsorted list to the star table. sortRGBData puts a channel's list
// in ascending y, findDetection looks in that list for the detection nearest a catalogue position,
// and SExtractorFillGrid uses the matches of the three channels to write table rows and colour
// ratios. The sort has to run before the search, so the fixture's fill sorts the channels first.
// The lists live in measurements.sexStars, and many tests use the flux as a label that tells which
// detection was found.
std::vector<float> ys(const std::vector<tSexStar>& list) {
  std::vector<float> out;
  for (const tSexStar& d : list) out.push_back(d.y);
  return out;
}

// The smallest list that needs a swap. The values in braces are flux, x and y.
TEST(SortRGBData, TwoDetectionsInDescendingYComeOutAscending) {
  std::vector<tSexStar> list = {{10, 5, 200.5f}, {20, 6, 100.25f}};
  ASSERT_TRUE(sortRGBData(list));
  EXPECT_EQ(ys(list), (std::vector<float>{100.25f, 200.5f}));
  EXPECT_EQ(list[0].flux, 20.0f);  // the whole record moves, not just y
  EXPECT_EQ(list[0].x, 6.0f);
}

TEST(SortRGBData, AnyListEndsSortedWithTheSameDetections) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> value(0, 40);  // many equal y
  // Includes the empty list and a single entry. With 1000 entries and 41 possible values of y,
  // many are equal, and their order among themselves is left open.
  for (size_t n : {0u, 1u, 3u, 17u, 1000u}) {
    std::vector<tSexStar> list;
    // The flux is the entry's number and so unique, which lets the check below tell entries of
    // equal y apart.
    for (size_t i = 0; i < n; ++i) list.push_back({float(i), 0, float(value(random))});
    std::vector<tSexStar> original = list;
    ASSERT_TRUE(sortRGBData(list));
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const tSexStar& a, const tSexStar& b) { return a.y < b.y; }))
        << n << " entries";
    // Brings both lists into one agreed order by flux, so that comparing them shows whether an
    // entry was lost, doubled or given another's y.
    auto byFlux = [](std::vector<tSexStar> v) {
      std::sort(v.begin(), v.end(), [](const tSexStar& a, const tSexStar& b) { return a.flux < b.flux; });
      std::vector<std::pair<float, float>> out;
      for (const tSexStar& d : v) out.push_back({d.flux, d.y});
      return out;
    };
    EXPECT_EQ(byFlux(list), byFlux(original)) << n << " entries";
  }
}

// A list, the position to look for and the flux of the expected match. Since 0 means none, the
// detections in the table need a flux other than 0.
struct FindCase {
  const char* name;
  std::vector<tSexStar> sorted;  // {flux, x, y}, ascending y
  int x;
  int y;
  float flux;  // of the detection found; 0 for none
};

class FindDetection : public ::testing::TestWithParam<FindCase> {};

// The result is a pointer and is null when nothing lies within reach, which is turned into flux 0
// for the comparison.
TEST_P(FindDetection, FindsTheNearestDetectionWithin4PixelsInXAndY) {
  const FindCase& c = GetParam();
  CalibrationState state;
  state.measurements.sexStars[greenIndex] = c.sorted;
  const tSexStar* found = findDetection(state.measurements, greenIndex, c.x, c.y);
  EXPECT_EQ(found ? found->flux : 0.0f, c.flux);
}

// The limit of 4 pixels is exclusive, in x and y separately. Inside it the distance decides: for
// the star at 50, 50 the offsets 0 and 3.5 give a square of 12.25, while 1.5 and 0.5 give 2.5, so
// flux 6 wins. In the crowded case the entry at 52, 51 is the one near enough in both directions.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindDetection,
    ::testing::Values(
        FindCase{"empty_list_finds_none", {}, 50, 50, 0},
        // Same y: x 103.5 is nearer to 102 than x 100.0 is.
        FindCase{"nearest_not_first", {{7, 100.0f, 50}, {9, 103.5f, 50}}, 102, 50, 9},
        FindCase{"equally_near_first_in_list_order", {{7, 101.0f, 50}, {9, 103.0f, 50}}, 102, 50, 7},
        FindCase{"dx_exactly_4_is_no_match", {{7, 54.0f, 50}}, 50, 50, 0},
        FindCase{"dx_just_under_4_matches", {{7, 53.99f, 50}}, 50, 50, 7},
        FindCase{"dx_4_on_the_left_is_no_match", {{7, 46.0f, 50}}, 50, 50, 0},
        FindCase{"dy_exactly_4_is_no_match", {{7, 50.0f, 54.0f}, {8, 50.0f, 46.0f}}, 50, 50, 0},
        FindCase{"dy_just_under_4_above_and_below", {{7, 50.0f, 46.01f}, {8, 50.0f, 53.5f}}, 50, 50, 8},
        // The same column far away in y is another star, not this one.
        FindCase{"same_x_far_in_y_is_no_match", {{5, 50.0f, 20}, {6, 50.0f, 300}}, 50, 160, 0},
        // Nearer in x alone loses to nearer in distance.
        FindCase{"distance_decides_not_x_alone", {{5, 50.0f, 53.5f}, {6, 51.5f, 50.5f}}, 50, 50, 6},
        // Among many rows around the star's y the one within reach is found,
        // wherever a bisection would stop.
        FindCase{"found_among_crowded_rows",
                 {{1, 900, 47}, {2, 10, 48}, {3, 500, 49}, {4, 52, 51}, {5, 700, 52}, {6, 49, 60}},
                 50, 50, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// With 12 pixels between stars and shifts below half a pixel, one detection is within reach of
// each position, so any other flux is a wrong match.
TEST(FindDetectionSearch, MatchesEveryStarOfAShuffledFieldToItsOwnDetection) {
  // Stars 12 pixels apart on a grid, the same columns every row: a search
  // that tested x alone would take a star of another row.
  std::vector<tSexStar> list;
  // Row times 100 plus column is unique while there are fewer than 100 columns; row 2, column 5
  // gives 205.
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 30; ++col)
      list.push_back({float(row * 100 + col), 20.0f + 12 * col + 0.3f, 20.0f + 12 * row - 0.4f});
  // Without the shuffle the list would already be in ascending y and the sort would have nothing
  // to prove.
  std::shuffle(list.begin(), list.end(), std::mt19937(11));
  CalibrationState state;
  state.measurements.sexStars[redIndex] = list;
  ASSERT_TRUE(sortRGBData(state.measurements.sexStars[redIndex]));
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 30; ++col) {
      const tSexStar* found = findDetection(state.measurements, redIndex, 20 + 12 * col, 20 + 12 * row);
      ASSERT_NE(found, nullptr) << row << "," << col;
      EXPECT_EQ(found->flux, float(row * 100 + col));
    }
}

// Builds a catalogue and its detections side by side. Tests call addStar for the stars, then fill,
// then read the table through row or the cells.
class FillGrid : public ::testing::Test {
 protected:
  // A catalogue star with one detection per channel at its position.
  void addStar(int x, int y, float red, float green, float blue, bool onImage = true) {
    CatalogStar star;
    star.x = x;
    star.y = y;
    // The magnitude grows with the star's number, 11 for the first and 12 for the second, so a row
    // shows which star it came from.
    star.bMag = 11.0f + static_cast<float>(state.catalogue.catalogStars.size());
    star.bvIndex = 0.6f;
    star.onImage = onImage;
    state.catalogue.catalogStars.push_back(star);
    // Indexed by channel number, so the leading 0 fills the place before red.
    const float fluxes[] = {0, red, green, blue};
    for (int c = redIndex; c <= blueIndex; ++c) {
      // A flux of 0 adds no detection, which is how a test makes a star missing in one channel.
      if (fluxes[c] != 0) state.measurements.sexStars[c].push_back({fluxes[c], float(x), float(y)});
    }
  }
  bool fill() {
    // The search expects ascending y, and stars may be added in any order, so the lists are sorted
    // just before the table is filled.
    for (int c = redIndex; c <= blueIndex; ++c) sortRGBData(state.measurements.sexStars[c]);
    return SExtractorFillGrid(state.measurements, state.results, state.images, state.pixels, state.catalogue,
                              ui);
  }
  // Rows count from 0 with the header first, so the first star is in row 1.
  std::vector<std::string> row(int r) const {
    std::vector<std::string> cells;
    for (int c = 0; c < 9; ++c) cells.push_back(ui.cell(Control::StringGrid1, c, r));
    return cells;
  }

  CalibrationState state;
  HeadlessUi ui;
};

// The third and fourth cells are red over green and red over blue: 1200 / 1000 gives 1.20 and 1200
// / 800 gives 1.50. The pixel positions are padded to four characters, hence the blanks in the
// expected text.
TEST_F(FillGrid, WritesOneRowPerStarInTheTableLayout) {
  state.catalogue.minStarValue = 50;
  addStar(85, 512, 1200, 1000, 800);
  state.catalogue.catalogStars[0].bMag = 9.5f;
  state.catalogue.catalogStars[0].bvIndex = -0.123f;
  addStar(1234, 40, 1000, 400, 2000);
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 3);
  EXPECT_EQ(row(1),
            (std::vector<std::string>{"Yes", "1.000", "1.20", "1.50", "9.50", "-0.12", "  85", " 512", ""}));
  EXPECT_EQ(row(2),
            (std::vector<std::string>{"Yes", "1.000", "2.50", "0.50", "12.00", "0.60", "1234", "  40", ""}));
  ASSERT_EQ(state.results.greenRatios.size(), 2u);
  // The ratios are also kept as numbers for later use, in the order of the catalogue stars.
  EXPECT_FLOAT_EQ(state.results.greenRatios[0], 1.2f);
  EXPECT_FLOAT_EQ(state.results.blueRatios[0], 1.5f);
  EXPECT_FLOAT_EQ(state.results.greenRatios[1], 2.5f);
  EXPECT_FLOAT_EQ(state.results.blueRatios[1], 0.5f);
  EXPECT_TRUE(ui.messages().empty());
}

struct NeighbourCase {
  const char* name;
  int dx;
  int dy;
  int rows;  // table rows after the fill, header included
};

class FillGridNeighbours : public FillGrid, public ::testing::WithParamInterface<NeighbourCase> {};

// The second star is skipped when both offsets are below 15, whatever their sign. The last check
// makes sure that the star entered first is the one that stays.
TEST_P(FillGridNeighbours, AStarWithin15PixelsOfAnEnteredOneIsSkipped) {
  const NeighbourCase& c = GetParam();
  addStar(200, 200, 1000, 1000, 1000);
  addStar(200 + c.dx, 200 + c.dy, 900, 900, 900);
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), c.rows);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 6, 1), " 200");
}

// The region is a square and not a circle: 10 and 14 lie about 17.2 pixels apart and are still
// skipped, while 15 and 0 are entered. One offset of 15 is enough to keep both stars.
INSTANTIATE_TEST_SUITE_P(Distances, FillGridNeighbours,
                         ::testing::Values(NeighbourCase{"dx10_dy14_second_skipped", 10, 14, 2},
                                           NeighbourCase{"dx_minus14_dy_minus14_second_skipped", -14, -14, 2},
                                           NeighbourCase{"dx15_both_entered", 15, 0, 3},
                                           NeighbourCase{"dy15_both_entered", 0, 15, 3},
                                           NeighbourCase{"dx10_dy_minus15_both_entered", 10, -15, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FillGrid, AStarDroppedForLowFluxBlocksNoNeighbour) {
  state.catalogue.minStarValue = 100;
  addStar(300, 300, 1000, 40, 1000);  // green below the minimum: dropped
  // Offsets of 10 and 14 would get this star skipped had the first been entered. Its own ratio,
  // 700 / 350, shows that the row holds its values.
  addStar(310, 314, 700, 700, 350);
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 2);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 6, 1), " 310");
  EXPECT_EQ(ui.cell(Control::StringGrid1, 3, 1), "2.00");
}

// The ignored star has good fluxes and lies 5 pixels from the second, so it would take the row if
// its position were not checked first.
TEST_F(FillGrid, StarsOffTheImageAreIgnored) {
  addStar(300, 300, 1000, 1000, 1000, false);
  addStar(305, 305, 1000, 500, 1000);
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 2);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 2, 1), "2.00");
  // The ignored star keeps its place in the ratios, so their index still matches the catalogue
  // although the table has fewer rows.
  EXPECT_EQ(state.results.greenRatios.size(), 2u);  // one entry per catalogue star
}

struct MinimumCase {
  const char* name;
  float red, green, blue;
  bool entered;
};

class FillGridMinimum : public FillGrid, public ::testing::WithParamInterface<MinimumCase> {};

// With a single star, the return value tells whether it was entered. When none is, the table is
// set to ten rows, and no message is shown.
TEST_P(FillGridMinimum, EveryChannelMustReachTheMinimumFlux) {
  const MinimumCase& c = GetParam();
  state.catalogue.minStarValue = 50;
  addStar(400, 100, c.red, c.green, c.blue);
  EXPECT_EQ(fill(), c.entered);
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), c.entered ? 2 : 10);
  EXPECT_TRUE(ui.messages().empty());
}

// The minimum itself is enough: 50 is entered and 49 is dropped, tried in each of the three
// channels.
INSTANTIATE_TEST_SUITE_P(Fluxes, FillGridMinimum,
                         ::testing::Values(MinimumCase{"blue_49_dropped", 50, 80, 49, false},
                                           MinimumCase{"blue_50_entered", 50, 80, 50, true},
                                           MinimumCase{"red_49_dropped", 49, 80, 50, false},
                                           MinimumCase{"green_49_dropped", 50, 49, 50, false},
                                           // No blue detection at all: flux 0 in that channel.
                                           MinimumCase{"blue_missing_dropped", 500, 500, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing detection counts as flux 0, which a minimum of 0 would let through, and the ratio
// would then divide by zero. Such stars have to be left out by a test of their own.
TEST_F(FillGrid, WithAMinimumOfZeroAStarWithoutAGreenOrBlueDetectionIsLeftOut) {
  state.catalogue.minStarValue = 0;
  addStar(100, 100, 1000, 1000, 1000);
  addStar(500, 500, 1000, 0, 1000);  // no green detection
  addStar(900, 900, 1000, 1000, 0);  // no blue detection
  // addStar leaves out detections of zero flux, so this one is added by hand, with partners in the
  // other channels; the star at the same place follows with no fluxes of its own.
  state.measurements.sexStars[greenIndex].push_back({0.0f, 300, 300});  // a detection of zero flux
  state.measurements.sexStars[blueIndex].push_back({500.0f, 300, 300});
  state.measurements.sexStars[redIndex].push_back({500.0f, 300, 300});
  addStar(300, 300, 0, 0, 0);
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 2);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 6, 1), " 100");
  EXPECT_TRUE(ui.messages().empty());
}

// Two ways of being saturated, one found by SExtractor and one found in the pixels, both lead to a
// star left out and counted.
TEST_F(FillGrid, ASaturatedStarIsLeftOutAndCounted) {
  state.catalogue.minStarValue = 50;
  addStar(100, 100, 1000, 800, 600);
  addStar(200, 200, 1000, 800, 600);
  addStar(300, 300, 1000, 800, 600);
  // SExtractor marked the second star saturated in blue.
  for (tSexStar& d : state.measurements.sexStars[blueIndex])
    if (d.x == 200.0f) d.saturated = true;
  // The third reaches green's level 6 pixels right of its centre, the first
  // just outside the 11 x 11 square around it. Pixels from 0: FITS 300 is 299.
  state.images.imageInfo[redIndex].naxis1 = 400;
  state.images.imageInfo[redIndex].naxis2 = 400;
  // The images are stored row by row, and a background of 100 stays far below the level of 60000.
  for (int c = redIndex; c <= blueIndex; ++c) state.pixels.imageData[c].assign(400 * 400, 100);
  state.pixels.saturationLevels = {0, 60000, 60000, 60000};
  // Five columns right of pixel 299 is 304, the last column of the square from 294 to 304. The
  // value equals the level, so reaching it is enough.
  state.pixels.imageData[greenIndex][299 * 400 + 299 + 5] = 60000;
  // Column 105 lies one beyond the square from 94 to 104, so even a value above the level leaves
  // the first star usable.
  state.pixels.imageData[greenIndex][99 * 400 + 99 + 6] = 65000;
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 2);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 6, 1), " 100");
  // One star from SExtractor's mark and one from the pixels; the entered star is not counted.
  EXPECT_EQ(state.measurements.saturatedStarCount, 2);
}

// An empty catalogue ends the same way as one whose stars were all dropped: ten rows, false and no
// message.
TEST_F(FillGrid, NoCatalogueStarsGivesTenRowsAndFalse) {
  EXPECT_FALSE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 10);
  EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
}  // namespace vellumar
