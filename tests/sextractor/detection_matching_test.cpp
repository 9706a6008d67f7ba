// Sorting the detections, finding a catalogue star's detection, and filling
// the star table from the matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "sextractor/sextractor_catalog.h"

namespace vellumar {
namespace {

std::vector<float> ys(const std::vector<tSexStar>& list) {
  std::vector<float> out;
  for (const tSexStar& d : list) out.push_back(d.y);
  return out;
}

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
  for (size_t n : {0u, 1u, 3u, 17u, 1000u}) {
    std::vector<tSexStar> list;
    for (size_t i = 0; i < n; ++i) list.push_back({float(i), 0, float(value(random))});
    std::vector<tSexStar> original = list;
    ASSERT_TRUE(sortRGBData(list));
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const tSexStar& a, const tSexStar& b) { return a.y < b.y; }))
        << n << " entries";
    auto byFlux = [](std::vector<tSexStar> v) {
      std::sort(v.begin(), v.end(), [](const tSexStar& a, const tSexStar& b) { return a.flux < b.flux; });
      std::vector<std::pair<float, float>> out;
      for (const tSexStar& d : v) out.push_back({d.flux, d.y});
      return out;
    };
    EXPECT_EQ(byFlux(list), byFlux(original)) << n << " entries";
  }
}

struct FindCase {
  const char* name;
  std::vector<tSexStar> sorted;  // {flux, x, y}, ascending y
  int x;
  int y;
  float flux;
};

// Detections at y 0, 1, 2, ..., far away in x except where a case places
// one; the flux of a placed detection is 100 plus its index.
std::vector<tSexStar> rowsWith(std::vector<std::pair<int, float>> nearOnes, size_t count = 10) {
  std::vector<tSexStar> list;
  for (size_t i = 0; i < count; ++i) list.push_back({-1, 1000, float(i)});
  for (auto [index, x] : nearOnes) list[index] = {100.0f + float(index), x, float(index)};
  return list;
}

class FindDetection : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindDetection, ReturnsTheFluxOfTheFirstMatchInScanOrder) {
  const FindCase& c = GetParam();
  CalibrationState state;
  state.sexStars[greenIndex] = c.sorted;
  EXPECT_EQ(findDetection(state, greenIndex, c.x, c.y), c.flux);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindDetection,
    ::testing::Values(
        FindCase{"empty_list_gives_zero", {}, 50, 50, 0},
        // Same y: the scan meets x 100.0 first although 103.5 is nearer to 102.
        FindCase{"first_in_scan_order_not_nearest", {{7, 100.0f, 50}, {9, 103.5f, 50}}, 102, 50, 7},
        FindCase{"dx_exactly_4_is_no_match", {{7, 54.0f, 50}}, 50, 50, 0},
        FindCase{"dx_just_under_4_matches", {{7, 53.99f, 50}}, 50, 50, 7},
        FindCase{"dx_4_on_the_left_is_no_match", {{7, 46.0f, 50}}, 50, 50, 0},
        // Bisection for y 5 stops at index 5: the forward scan meets index 8
        // before the backward scan would meet the exact x at index 3.
        FindCase{"forward_scan_before_backward", rowsWith({{3, 50.0f}, {8, 52.0f}}), 50, 5, 108},
        FindCase{"backward_scan_when_forward_fails", rowsWith({{3, 50.0f}}), 50, 5, 103},
        // For y 0 of 30 rows the bisection stops at index 1: forward reaches
        // index 20 (the 20th entry) but not 21; backward covers 1 and 0.
        FindCase{"forward_scan_reaches_20_entries", rowsWith({{20, 50.0f}}, 30), 50, 0, 120},
        FindCase{"forward_scan_stops_after_20_entries", rowsWith({{21, 50.0f}}, 30), 50, 0, 0},
        FindCase{"backward_scan_reaches_the_first_entry", rowsWith({{0, 50.0f}}, 30), 50, 0, 100},
        FindCase{"single_entry_is_scanned", {{4, 10.0f, 900}}, 11, 0, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindDetectionScan, BackwardScanCoversTwentyEntriesDownToTheStart) {
  CalibrationState state;
  // 40 rows; for y 39 the bisection stops at index 38: backward 38..19.
  state.sexStars[redIndex] = rowsWith({{19, 50.0f}}, 40);
  EXPECT_EQ(findDetection(state, redIndex, 50, 39), 119.0f);
  state.sexStars[redIndex] = rowsWith({{18, 50.0f}}, 40);
  EXPECT_EQ(findDetection(state, redIndex, 50, 39), 0.0f);
}

class FillGrid : public ::testing::Test {
 protected:
  // A catalogue star with one detection per channel at its position.
  void addStar(int x, int y, float red, float green, float blue, bool onImage = true) {
    CatalogStar star;
    star.x = x;
    star.y = y;
    star.bMag = 11.0f + static_cast<float>(state.catalogStars.size());
    star.bvIndex = 0.6f;
    star.onImage = onImage;
    state.catalogStars.push_back(star);
    const float fluxes[] = {0, red, green, blue};
    for (int c = redIndex; c <= blueIndex; ++c) {
      if (fluxes[c] != 0) state.sexStars[c].push_back({fluxes[c], float(x), float(y)});
    }
  }
  bool fill() {
    for (int c = redIndex; c <= blueIndex; ++c) sortRGBData(state.sexStars[c]);
    return SExtractorFillGrid(state, ui);
  }
  std::vector<std::string> row(int r) const {
    std::vector<std::string> cells;
    for (int c = 0; c < 9; ++c) cells.push_back(ui.cell(Control::StringGrid1, c, r));
    return cells;
  }

  CalibrationState state;
  HeadlessUi ui;
};

TEST_F(FillGrid, WritesOneRowPerStarInTheTableLayout) {
  state.minStarValue = 50;
  addStar(85, 512, 1200, 1000, 800);
  state.catalogStars[0].bMag = 9.5f;
  state.catalogStars[0].bvIndex = -0.123f;
  addStar(1234, 40, 1000, 400, 2000);
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 3);
  EXPECT_EQ(row(1),
            (std::vector<std::string>{"Yes", "1.000", "1.20", "1.50", "9.50", "-0.12", "  85", " 512", ""}));
  EXPECT_EQ(row(2),
            (std::vector<std::string>{"Yes", "1.000", "2.50", "0.50", "12.00", "0.60", "1234", "  40", ""}));
  ASSERT_EQ(state.greenRatios.size(), 2u);
  EXPECT_FLOAT_EQ(state.greenRatios[0], 1.2f);
  EXPECT_FLOAT_EQ(state.blueRatios[0], 1.5f);
  EXPECT_FLOAT_EQ(state.greenRatios[1], 2.5f);
  EXPECT_FLOAT_EQ(state.blueRatios[1], 0.5f);
  EXPECT_TRUE(ui.messages().empty());
}

struct NeighbourCase {
  const char* name;
  int dx;
  int dy;
  int rows;  // table rows after the fill, header included
};

class FillGridNeighbours : public FillGrid, public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(FillGridNeighbours, AStarWithin15PixelsOfAnEnteredOneIsSkipped) {
  const NeighbourCase& c = GetParam();
  addStar(200, 200, 1000, 1000, 1000);
  addStar(200 + c.dx, 200 + c.dy, 900, 900, 900);
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), c.rows);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 6, 1), " 200");
}

INSTANTIATE_TEST_SUITE_P(Distances, FillGridNeighbours,
                         ::testing::Values(NeighbourCase{"dx10_dy14_second_skipped", 10, 14, 2},
                                           NeighbourCase{"dx_minus14_dy_minus14_second_skipped", -14, -14, 2},
                                           NeighbourCase{"dx15_both_entered", 15, 0, 3},
                                           NeighbourCase{"dy15_both_entered", 0, 15, 3},
                                           NeighbourCase{"dx10_dy_minus15_both_entered", 10, -15, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FillGrid, AStarDroppedForLowFluxBlocksNoNeighbour) {
  state.minStarValue = 100;
  addStar(300, 300, 1000, 40, 1000);  // green below the minimum: dropped
  addStar(310, 314, 700, 700, 350);
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 2);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 6, 1), " 310");
  EXPECT_EQ(ui.cell(Control::StringGrid1, 3, 1), "2.00");
}

TEST_F(FillGrid, StarsOffTheImageAreIgnored) {
  addStar(300, 300, 1000, 1000, 1000, false);
  addStar(305, 305, 1000, 500, 1000);
  ASSERT_TRUE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 2);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 2, 1), "2.00");
  EXPECT_EQ(state.greenRatios.size(), 2u);  // one entry per catalogue star
}

struct MinimumCase {
  const char* name;
  float red, green, blue;
  bool entered;
};

class FillGridMinimum : public FillGrid, public ::testing::WithParamInterface<MinimumCase> {};

TEST_P(FillGridMinimum, EveryChannelMustReachTheMinimumFlux) {
  const MinimumCase& c = GetParam();
  state.minStarValue = 50;
  addStar(400, 100, c.red, c.green, c.blue);
  EXPECT_EQ(fill(), c.entered);
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), c.entered ? 2 : 10);
  EXPECT_TRUE(ui.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Fluxes, FillGridMinimum,
                         ::testing::Values(MinimumCase{"blue_49_dropped", 50, 80, 49, false},
                                           MinimumCase{"blue_50_entered", 50, 80, 50, true},
                                           MinimumCase{"red_49_dropped", 49, 80, 50, false},
                                           MinimumCase{"green_49_dropped", 50, 49, 50, false},
                                           // No blue detection at all: flux 0 in that channel.
                                           MinimumCase{"blue_missing_dropped", 500, 500, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FillGrid, AZeroFluxPassingAMinimumOfZeroFailsTheWholeFill) {
  state.minStarValue = 0;
  addStar(100, 100, 1000, 1000, 1000);
  addStar(500, 500, 1000, 0, 1000);  // no green detection
  EXPECT_FALSE(fill());
  EXPECT_EQ(ui.messages(),
            (std::vector<std::string>{"Floating point division by zero... in function SExtractorFillGrid."}));
}

TEST_F(FillGrid, NoCatalogueStarsGivesTenRowsAndFalse) {
  EXPECT_FALSE(fill());
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 10);
  EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
}  // namespace vellumar
