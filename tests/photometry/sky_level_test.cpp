// Whole-channel sky levels: the value of the background pixels, not moved
// by stars, hot pixels, blank pixels or a gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "photometry/sky_level.h"

namespace vellumar {
namespace {

// A sky of `level` with Gaussian noise, a few hundred bright stars of 7 x 7
// pixels and a column of hot pixels, and NaN in one corner.
FloatPlane starrySky(float level, float gradientPerColumn = 0) {
  FloatPlane plane{400, 300, {}};
  plane.values.resize(400 * 300);
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 6.0f);
  for (int y = 0; y < plane.height; ++y)
    for (int x = 0; x < plane.width; ++x) plane.values[y * 400 + x] = level + gradientPerColumn * x + noise(random);
  std::uniform_int_distribution<int> column(5, 394), row(5, 294);
  for (int star = 0; star < 300; ++star) {
    int cx = column(random), cy = row(random);
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) plane.values[(cy + dy) * 400 + cx + dx] += 5000.0f / (1 + dx * dx + dy * dy);
  }
  for (int y = 0; y < plane.height; ++y) plane.values[y * 400 + 200] = 65535.0f;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) plane.values[y * 400 + x] = NAN;
  return plane;
}

std::vector<std::vector<GridCell>> gridOf(int n, int width, int height, int border) {
  std::vector<std::vector<GridCell>> grid(n, std::vector<GridCell>(n));
  int cw = (width - 2 * border) / n, ch = (height - 2 * border) / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      grid[i][j] = {border + j * (ch + 1), border + j * (ch + 1) + ch, border + i * (cw + 1), border + i * (cw + 1) + cw};
  return grid;
}

TEST(SkyLevel, StarsHotPixelsAndBlanksDoNotMoveIt) {
  FloatPlane sky = starrySky(1000.0f);
  std::optional<float> robust = robustSkyLevel(sky, 30);
  ASSERT_TRUE(robust.has_value());
  EXPECT_NEAR(*robust, 1000.0f, 0.5f);
  std::optional<float> grid = gridSkyLevel(sky, gridOf(10, 400, 300, 30));
  ASSERT_TRUE(grid.has_value());
  // A cell's median still feels the 12 % of its pixels that stars cover,
  // by a sixth of the noise.
  EXPECT_NEAR(*grid, 1000.0f, 1.5f);
}

TEST(SkyLevel, AGradientGivesTheLevelOfTheMiddle) {
  FloatPlane sky = starrySky(1000.0f, 0.25f);  // 1000 at the left edge, 1100 at the right
  EXPECT_NEAR(*gridSkyLevel(sky, gridOf(5, 400, 300, 0)), 1050.0f, 3.0f);
  EXPECT_NEAR(*robustSkyLevel(sky, 0), 1050.0f, 3.0f);
}

TEST(SkyLevel, NothingForAPlaneWithoutValues) {
  FloatPlane blank{4, 4, std::vector<float>(16, NAN)};
  EXPECT_FALSE(robustSkyLevel(blank, 0).has_value());
  EXPECT_FALSE(gridSkyLevel(blank, gridOf(2, 4, 4, 0)).has_value());
  // A border wider than the plane: the whole plane counts.
  FloatPlane flat{4, 4, std::vector<float>(16, 7.0f)};
  EXPECT_EQ(robustSkyLevel(flat, 10), 7.0f);
  // Cells outside the plane are cut to it or skipped.
  EXPECT_EQ(gridSkyLevel(flat, {{GridCell{2, 9, 2, 9}, GridCell{20, 30, 20, 30}}}), 7.0f);
}

}  // namespace
}  // namespace vellumar
