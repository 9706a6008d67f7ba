// The Classic photometry from the background grid to the star table on a
// small generated field: Gaussian stars of known colour on a sky with a
// level and a ripple per channel, placed through the linear plate solution.
#include <gtest/gtest.h>

#include <cmath>

#include "core/number_text.h"
#include "photometry/background.h"
#include "photometry/star_location.h"
#include "photometry/star_table.h"
#include "photometry_fixture.h"

namespace vellumar {
namespace {

using testing::makeImage;
using testing::setLinearPlateSolution;
using testing::starAt;

constexpr int width = 400;
constexpr int height = 300;
constexpr float trueGreen = 1.25f;  // red / green of every star
constexpr float trueBlue = 1.60f;   // red / blue

struct PipelineCase {
  const char* name;
  int32_t photometricMethod;
  int32_t aperture;
  bool sky;      // sky levels 1000, 800, 600 (else 0)
  bool flipped;  // the RGB rows are mirrored against the plate solution
};

// Writes the field into the state's channels; returns the stars' positions.
std::vector<std::pair<int, int>> generateField(CalibrationState& state, const PipelineCase& c) {
  makeImage(state, width, height);
  const double skyLevel[] = {0, 1000, 800, 600};
  const double amplitude[] = {0, 20000, 20000 / trueGreen, 20000 / trueBlue};
  std::vector<std::pair<int, int>> stars;
  for (int x = 40; x <= 360; x += 40)
    for (int y = 40; y <= 260; y += 44) stars.push_back({x, y});
  for (int channel = redIndex; channel <= blueIndex; ++channel) {
    std::vector<double> sky(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        sky[static_cast<size_t>(y) * width + x] =
            (c.sky ? skyLevel[channel] : 0) + ((x * 7 + y * 13) % 11 - 5);
    for (auto [sx, sy] : stars)
      for (int y = sy - 9; y <= sy + 9; ++y)
        for (int x = sx - 9; x <= sx + 9; ++x) {
          double d2 = double(x - sx) * (x - sx) + double(y - sy) * (y - sy);
          sky[static_cast<size_t>(y) * width + x] += amplitude[channel] * std::exp(-d2 / (2 * 1.3 * 1.3));
        }
    for (int y = 0; y < height; ++y) {
      int row = c.flipped ? height - 1 - y : y;
      for (int x = 0; x < width; ++x)
        state.pixels.imageData[channel][static_cast<size_t>(row) * width + x] =
            static_cast<int32_t>(std::lround(sky[static_cast<size_t>(y) * width + x]));
    }
  }
  return stars;
}

class ClassicPipeline : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(ClassicPipeline, MeasuresEveryStarWithItsTrueColour) {
  const PipelineCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  auto stars = generateField(state, c);
  setLinearPlateSolution(state, height);
  state.plate.deadZoneWidth = 20;
  state.settings.GridSize = 5;
  state.settings.PhotometricMethod = c.photometricMethod;
  state.catalogue.minStarValue = 50;
  ui.setChecked(Control::flipForPixInsight, c.flipped);
  float mag = 10.0f;
  for (auto [x, y] : stars) state.catalogue.catalogStars.push_back(starAt(x, y, mag += 0.1f));

  if (c.photometricMethod == localBackground) {
    ASSERT_TRUE(createGrids(state.measurements, state.settings, state.images, state.plate, ui));
    ASSERT_TRUE(
        getBackGroundLevel(state.run, state.measurements, state.settings, state.images, state.pixels, ui));
    EXPECT_NEAR(state.measurements.bgLevels[1][2][2], 800, 10);
  }
  ASSERT_TRUE(getCCDsoftXYstarLocations(state.run, state.catalogue, state.settings, state.images,
                                        state.pixels, state.plate, ui));
  ASSERT_TRUE(fillGrid(state.run, state.measurements, state.results, state.settings, state.images,
                       state.pixels, state.catalogue, ui, c.aperture));
  EXPECT_TRUE(ui.messages().empty());

  ASSERT_EQ(ui.rowCount(Control::StringGrid1), static_cast<int>(stars.size()) + 1);
  for (size_t k = 0; k < stars.size(); ++k) {
    int row = static_cast<int>(k) + 1;
    EXPECT_NEAR(state.results.greenRatios[k], trueGreen, trueGreen * 0.02) << "row " << row;
    EXPECT_NEAR(state.results.blueRatios[k], trueBlue, trueBlue * 0.02) << "row " << row;
    // The brightest first, at the star's own pixel of the (mirrored) data.
    auto [x, y] = stars[k];
    int storedRow = c.flipped ? height - 1 - y : y;
    EXPECT_EQ(ui.cell(Control::StringGrid1, 6, row), formatInteger(x, 4));
    EXPECT_EQ(ui.cell(Control::StringGrid1, 7, row), formatInteger(storedRow, 4));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicPipeline,
    ::testing::Values(PipelineCase{"LocalBackgroundAuto", localBackground, 0, true, false},
                      PipelineCase{"LocalBackground7x7", localBackground, 3, true, false},
                      PipelineCase{"LocalBackgroundAutoFlipped", localBackground, 0, true, true},
                      PipelineCase{"StarCentersOnlyOnADarkSky", starCentersOnly, 4, false, false},
                      PipelineCase{"StarCentersOnlyFlipped", starCentersOnly, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar
