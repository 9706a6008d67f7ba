#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "photometry/background.h"
#include "photometry/cell_level.h"
#include "photometry_fixture.h"

namespace vellumar {
namespace {

using testing::makeImage;
using testing::setPixel;

const char* const deadZoneText =
    "Range check error\nin procedure QuickSort.\nThe Dead Zone value may be too high.";

void expectCell(const GridCell& cell, int firstCol, int lastCol, int firstRow, int lastRow) {
  EXPECT_EQ(cell.firstCol, firstCol);
  EXPECT_EQ(cell.lastCol, lastCol);
  EXPECT_EQ(cell.firstRow, firstRow);
  EXPECT_EQ(cell.lastRow, lastRow);
}

TEST(CreateGrids, CutsTheUsableAreaIntoCellsOfCwPlusOneColumnsAndChPlusOneRows) {
  CalibrationState state;
  HeadlessUi ui;
  state.images.imageInfo[redIndex].naxis1 = 1000;
  state.images.imageInfo[redIndex].naxis2 = 800;
  state.plate.deadZoneWidth = 80;
  state.settings.GridSize = 10;
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  ASSERT_EQ(state.measurements.bgGrid.size(), 10u);
  // cw = 840 / 10 = 84, ch = 640 / 10 = 64.
  expectCell(state.measurements.bgGrid[0][0], 80, 164, 80, 144);
  expectCell(state.measurements.bgGrid[1][0], 165, 249, 80, 144);
  expectCell(state.measurements.bgGrid[0][1], 80, 164, 145, 209);
  expectCell(state.measurements.bgGrid[9][9], 845, 920, 665, 720);  // cut from 929 and 729
}

TEST(CreateGrids, WithoutABorderStopsTheLastCellsAtTheImagesEdge) {
  // With a dead zone of 0 the cut at W - 0 would be one column (and row)
  // beyond the image and every estimation would fail with a read error.
  CalibrationState state;
  HeadlessUi ui;
  state.images.imageInfo[redIndex].naxis1 = 100;
  state.images.imageInfo[redIndex].naxis2 = 50;
  state.plate.deadZoneWidth = 0;
  state.settings.GridSize = 5;  // cw = 20, ch = 10
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  expectCell(state.measurements.bgGrid[4][4], 84, 99, 44, 49);
  makeImage(state, 100, 50, 7);
  EXPECT_TRUE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  EXPECT_TRUE(ui.messages().empty());
}

TEST(CreateGrids, RefusesAGridSizeItCannotBuild) {
  for (int32_t size : {0, -3, maxGridSize + 1}) {
    CalibrationState state;
    HeadlessUi ui;
    state.images.imageInfo[redIndex].naxis1 = 100;
    state.images.imageInfo[redIndex].naxis2 = 100;
    state.settings.GridSize = size;
    EXPECT_FALSE(createGrids(state.measurements, state.settings, state.images, state.plate, ui)) << size;
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "The background grid size " + std::to_string(size) +
                                    " is outside 1 to 1000.... in function createGrids");
    EXPECT_TRUE(state.measurements.bgGrid.empty());
    // The estimation that follows in the run refuses the missing grid too.
    EXPECT_FALSE(
        getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
    EXPECT_EQ(ui.messages().back(), "The background grid has not been built for the grid size " +
                                        std::to_string(size) + ".... in function getBackGroundLevel");
  }
}

TEST(CreateGrids, AcceptsASizeOutsideTheMenusSuchAs12) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 240, 240, 3);
  state.plate.deadZoneWidth = 0;
  state.settings.GridSize = 12;
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  ASSERT_TRUE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  EXPECT_EQ(state.measurements.bgLevels[2][11][11], 3);
}

// The level as the plain method computes it: sort the whole cell, then the
// 32-bit float mean of the sorted values lo .. lo + m.
int32_t levelBySortingAll(std::vector<int32_t> values) {
  HeadlessUi ui;
  for (int32_t& v : values) v = std::max(v, 0);
  int32_t h = static_cast<int32_t>(values.size()) - 1;
  EXPECT_TRUE(QuickSort(ui, values, 0, h));
  float loF = static_cast<float>(static_cast<long double>(h) * 0.01L);
  float mF = static_cast<float>(static_cast<long double>(h) * 0.15L);
  int lo = static_cast<int>(std::nearbyint(loF));
  int m = static_cast<int>(std::nearbyint(mF));
  float sum = 0;
  for (int i = lo; i <= lo + m; ++i) sum = static_cast<float>(static_cast<long double>(sum) + values[i]);
  float mean = static_cast<float>(static_cast<long double>(sum) / (m + 1));
  return static_cast<int32_t>(std::trunc(mean));
}

// One cell covering a whole width x height image (grid 1, no border).
int32_t levelOfWholeImage(const std::vector<int32_t>& pixels, int width, int height, int channel = redIndex) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, width, height);
  state.pixels.imageData[channel] = pixels;
  state.settings.GridSize = 1;
  state.plate.deadZoneWidth = 0;
  EXPECT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  EXPECT_TRUE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  EXPECT_TRUE(ui.messages().empty());
  return state.measurements.bgLevels[channel - 1][0][0];
}

TEST(GetBackGroundLevel, The5525PixelCellAveragesSortedValues55To884) {
  // h = 5524: lo = 55.24 -> 55, m = 828.6 -> 829.
  std::vector<int32_t> pixels(85 * 65);
  std::iota(pixels.begin(), pixels.end(), 0);
  std::shuffle(pixels.begin(), pixels.end(), std::mt19937(5));
  // Mean of 55 .. 884 is 469.5, truncated.
  EXPECT_EQ(levelOfWholeImage(pixels, 85, 65), 469);
  // Shifted beyond the counting range, the selection gives the same level.
  for (int32_t& v : pixels) v += 100000;
  EXPECT_EQ(levelOfWholeImage(pixels, 85, 65, blueIndex), 100469);
}

struct SmallCell {
  const char* name;
  std::vector<int32_t> pixels;
  int width, height;
  int32_t level;
};

class GetBackGroundLevelSmallCells : public ::testing::TestWithParam<SmallCell> {};

TEST_P(GetBackGroundLevelSmallCells, GivesTheLevel) {
  const SmallCell& c = GetParam();
  EXPECT_EQ(levelOfWholeImage(c.pixels, c.width, c.height, greenIndex), c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetBackGroundLevelSmallCells,
    ::testing::Values(
        SmallCell{"OnePixelIsItsOwnLevel", {4321}, 1, 1, 4321},
        SmallCell{"AllZeroGivesZero", std::vector<int32_t>(400, 0), 20, 20, 0},
        SmallCell{"NegativesCountAsZero", {-50, -50, -50, -50}, 2, 2, 0},
        // h = 9: lo = 0.09 -> 0, m = 1.35 -> 1: mean of the two faintest.
        SmallCell{"TenPixelsAverageTheTwoFaintest", {90, 11, 80, 70, 60, 50, 40, 30, 20, 14}, 5, 2, 12},
        // h = 10: m = 1.5 rounds to the even 2: the three faintest.
        SmallCell{"HalfRoundsToEven", {9, 1, 2, 3, 8, 8, 8, 8, 8, 8, 8}, 11, 1, 2},
        // The float mean of the largest 32-bit values is 2^31, past their range.
        SmallCell{"TheTopOfTheRangeStaysInIt", std::vector<int32_t>(4, INT32_MAX), 2, 2, INT32_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

// Blank pixels have no value: a channel whose loader counted them passes
// them over (the level of its other values, as a full sort of them gives
// it), and a cell of blanks alone gets 0; in a channel without blanks the
// same value is a negative one, read as 0.
TEST(GetBackGroundLevel, PassesBlankPixelsOverWhereTheChannelHoldsThem) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 120, 60);
  state.settings.GridSize = 2;  // cells of columns 0 .. 60 and 61 .. 119, rows 0 .. 30 and 31 .. 59
  state.plate.deadZoneWidth = 0;
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  std::mt19937 random(3);
  std::vector<int32_t> kept;  // the values of cell [0][0] that are not blank
  for (int c = redIndex; c <= blueIndex; ++c)
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 120; ++x) {
        const bool blank = x > 60 || (x + y) % 3 == 0;  // the right cells blank, a third of the left
        const int32_t value = blank ? blankPixel : static_cast<int32_t>(1000 + random() % 500);
        setPixel(state, c, x, y, value);
        if (c == greenIndex && !blank && y <= 30) kept.push_back(value);
      }
  state.pixels.channelRanges[greenIndex].blankPixels = 1;  // green knows its blanks; red and blue do not
  ASSERT_TRUE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  EXPECT_EQ(state.measurements.bgLevels[greenIndex - 1][0][0], levelBySortingAll(kept));
  EXPECT_GT(state.measurements.bgLevels[greenIndex - 1][0][0], 1000);
  EXPECT_EQ(state.measurements.bgLevels[greenIndex - 1][1][0], 0);
  EXPECT_EQ(state.measurements.bgLevels[greenIndex - 1][1][1], 0);
  EXPECT_EQ(state.measurements.bgLevels[redIndex - 1][0][0], 0);  // a third of the cell reads as 0
  EXPECT_TRUE(ui.messages().empty());
}

TEST(GetBackGroundLevel, CountingAndSelectionGiveTheLevelOfAFullSortOnRandomCells) {
  std::mt19937 random(20240611);
  struct Shape {
    int32_t low, high;  // value range before the negatives are raised to 0
    enum Kind { uniform, clustered, spreadAndFar } kind;
    // clustered: values near low, near the middle or near high only;
    // spreadAndFar: half spread over low..high, half near 2^31, so that the
    // faint end needs several rounds of narrowing.
  };
  // 16-bit data, data reaching beyond 16 bits, and clusters far apart that
  // the counting has to narrow down in several rounds.
  const Shape shapes[] = {{0, 65535, Shape::uniform},
                          {-200, 300, Shape::uniform},
                          {1000, 1010, Shape::uniform},
                          {0, 2000000000, Shape::uniform},
                          {60000, 70000, Shape::uniform},
                          {-5, 65535, Shape::uniform},
                          {3, 2000000000, Shape::clustered},
                          {0, 140000, Shape::clustered},
                          {-1000000, 1000000, Shape::clustered},
                          {0, 1000000, Shape::spreadAndFar},
                          {500, 3000000, Shape::spreadAndFar}};
  for (const Shape& shape : shapes)
    for (int round = 0; round < 12; ++round) {
      // Cells on both sides of the size below which selection ranks them.
      int width = std::uniform_int_distribution<int>(1, 120)(random);
      int height = std::uniform_int_distribution<int>(1, 90)(random);
      std::uniform_int_distribution<int32_t> value(shape.low, shape.high);
      std::uniform_int_distribution<int32_t> noise(0, 40);
      int32_t middle = shape.low / 2 + shape.high / 2;
      auto clustered = [&] {
        int32_t centre[] = {shape.low, middle, shape.high - 40};
        return centre[random() % 3] + noise(random);
      };
      std::vector<int32_t> pixels(static_cast<size_t>(width) * height);
      // Mostly sky with a few bright stars, so the faint end matters.
      for (int32_t& v : pixels) {
        switch (shape.kind) {
          case Shape::uniform:
            v = value(random) / (random() % 7 == 0 ? 1 : 8);
            break;
          case Shape::clustered:
            v = clustered();
            break;
          case Shape::spreadAndFar:
            v = random() % 2 ? value(random) : 2147483647 - noise(random);
            break;
        }
      }
      EXPECT_EQ(levelOfWholeImage(pixels, width, height), levelBySortingAll(pixels))
          << width << " x " << height << " in " << shape.low << ".." << shape.high;
      // The cell's median beside its level, for the calibrated images' sky:
      // the sorted raised values' middle one, given whenever the values lie
      // in one 16-bit span or the cell is ranked by selection.
      PixelArray array;
      array = pixels;
      LevelScratch scratch;
      std::optional<int32_t> median;
      levelOfInsideCell(PixelBlock{&array, width}, GridCell{0, height - 1, 0, width - 1}, false, scratch,
                        &median);
      std::vector<int32_t> sorted = pixels;
      for (int32_t& v : sorted) v = std::max(v, 0);
      std::sort(sorted.begin(), sorted.end());
      bool narrow = sorted.back() - sorted.front() < 65536 || sorted.size() < 2048;
      EXPECT_EQ(median.has_value(), narrow)
          << width << " x " << height << " in " << shape.low << ".." << shape.high;
      if (median) EXPECT_EQ(*median, sorted[sorted.size() / 2]);
    }
}

TEST(GetBackGroundLevel, CellsOfMixedRangesInOneChannelEachGetTheLevelOfAFullSort) {
  // Cells beyond 16 bits next to 16-bit ones, in both orders, so that no
  // cell's ranking depends on its neighbour's.
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 320, 240);  // cells large enough to be counted
  state.plate.deadZoneWidth = 3;
  state.settings.GridSize = 4;
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  std::mt19937 random(99);
  const int32_t highs[] = {4000, 3000000, 3000000, 60000, 65535, 65536, 900, 2000000000};
  for (int c = redIndex; c <= blueIndex; ++c)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const GridCell& cell = state.measurements.bgGrid[i][j];
        std::uniform_int_distribution<int32_t> value(-100, highs[(i * 4 + j + c) % 8]);
        for (int x = cell.firstCol; x <= cell.lastCol; ++x)
          for (int y = cell.firstRow; y <= cell.lastRow; ++y) setPixel(state, c, x, y, value(random));
      }
  ASSERT_TRUE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  for (int c = redIndex; c <= blueIndex; ++c)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const GridCell& cell = state.measurements.bgGrid[i][j];
        std::vector<int32_t> values;
        for (int x = cell.firstCol; x <= cell.lastCol; ++x)
          for (int y = cell.firstRow; y <= cell.lastRow; ++y)
            values.push_back(state.pixels.imageData[c][static_cast<size_t>(y) * 320 + x]);
        EXPECT_EQ(state.measurements.bgLevels[c - 1][i][j], levelBySortingAll(values))
            << c << " " << i << " " << j;
      }
}

TEST(GetBackGroundLevel, GivesEachCellAndChannelItsOwnLevel) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 40, 30);
  state.plate.deadZoneWidth = 5;
  state.settings.GridSize = 2;  // cw = 15, ch = 10
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const GridCell& cell = state.measurements.bgGrid[i][j];
      for (int x = cell.firstCol; x <= cell.lastCol; ++x)
        for (int y = cell.firstRow; y <= cell.lastRow; ++y)
          for (int c = redIndex; c <= blueIndex; ++c) setPixel(state, c, x, y, 100 * c + 10 * i + j);
    }
  ASSERT_TRUE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_EQ(state.measurements.bgLevels[c][i][j], 100 * (c + 1) + 10 * i + j);
  EXPECT_GE(ui.processMessagesCount(), 2);
}

TEST(GetBackGroundLevel, Grid20OnA50PixelUsableWidthStopsWithTheDeadZoneMessage) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 250, 250, 10);
  state.plate.deadZoneWidth = 100;  // usable 50 x 50: cw = ch = 2, cells of 3 pixels
  state.settings.GridSize = 20;
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  // 17 cells reach the cut at 150; the last three of each row are empty.
  expectCell(state.measurements.bgGrid[16][0], 148, 150, 100, 102);
  EXPECT_GT(state.measurements.bgGrid[17][0].firstCol, state.measurements.bgGrid[17][0].lastCol);
  EXPECT_FALSE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], deadZoneText);
}

TEST(GetBackGroundLevel, AChannelSmallerThanRedStopsAtItsFirstBadReadWithOneMessage) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 60, 40, 5);
  state.pixels.imageData[blueIndex].resize(60 * 20);
  state.settings.GridSize = 5;
  state.plate.deadZoneWidth = 2;
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  EXPECT_FALSE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("Range check error\nIn function getPixelValues.", 0), 0u);
  EXPECT_TRUE(state.run.pixelReadError);
  EXPECT_EQ(state.measurements.bgLevels[1][4][4], 5);  // red and green were done
}

TEST(GetBackGroundLevel, AOnePixelImageHasOneUsableCellAndNoRoomForMore) {
  CalibrationState state;
  HeadlessUi ui;
  makeImage(state, 1, 1, 42);
  state.plate.deadZoneWidth = 0;
  state.settings.GridSize = 1;
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  ASSERT_TRUE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  EXPECT_EQ(state.measurements.bgLevels[0][0][0], 42);
  state.settings.GridSize = 5;
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  EXPECT_FALSE(
      getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{deadZoneText});
}

TEST(QuickSort, SortsTheRangeAndLeavesTheRestAlone) {
  HeadlessUi ui;
  std::vector<int32_t> values = {9, 5, 7, 5, 1, -3, 8, 0};
  ASSERT_TRUE(QuickSort(ui, values, 1, 6));
  EXPECT_EQ(values, (std::vector<int32_t>{9, -3, 1, 5, 5, 7, 8, 0}));
  std::mt19937 random(3);
  std::vector<int32_t> many(20000);
  for (int32_t& v : many) v = static_cast<int32_t>(random() % 50);  // many equal keys
  ASSERT_TRUE(QuickSort(ui, many, 0, 19999));
  EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
  EXPECT_TRUE(ui.messages().empty());
}

TEST(QuickSort, AnEmptyRangeStepsOutsideTheArrayAndSaysTheDeadZoneMayBeTooHigh) {
  for (size_t size : {size_t(0), size_t(4)}) {
    HeadlessUi ui;
    std::vector<int32_t> values(size, 1);
    EXPECT_FALSE(QuickSort(ui, values, 0, -1));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], deadZoneText);
  }
}

TEST(GetBackGroundGrid, FindsTheFirstCellHoldingThePixelAndOtherwiseKeepsTheCell) {
  CalibrationState state;
  HeadlessUi ui;
  state.images.imageInfo[redIndex].naxis1 = 1000;
  state.images.imageInfo[redIndex].naxis2 = 800;
  state.plate.deadZoneWidth = 80;
  state.settings.GridSize = 10;
  ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
  struct Case {
    int x, y, i, j;
  };
  for (Case c : {Case{80, 80, 0, 0}, Case{164, 144, 0, 0}, Case{165, 145, 1, 1}, Case{920, 720, 9, 9},
                 Case{500, 300, 4, 3}, Case{505, 340, 5, 4}}) {
    GridIndex cell{7, 7};
    getBackGroundGrid(state.measurements, ui, c.x, c.y, cell);
    EXPECT_EQ(cell.i, c.i) << c.x << "," << c.y;
    EXPECT_EQ(cell.j, c.j) << c.x << "," << c.y;
  }
  for (auto [x, y] : {std::pair{79, 300}, std::pair{921, 300}, std::pair{500, 721}}) {
    GridIndex cell{2, 6};
    getBackGroundGrid(state.measurements, ui, x, y, cell);
    EXPECT_EQ(cell.i, 2);
    EXPECT_EQ(cell.j, 6);
  }
}

}  // namespace
}  // namespace vellumar
