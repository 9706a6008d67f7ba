/*
 * Flags stars whose factor lies more than one standard deviation from the channel mean, then
 * checks the flags and the recomputed results. removeOutliers first brings back an adjustment that
 * was switched off, runs a flagging pass for blue and for green, and recomputes from the stars
 * still marked "Yes". The passes read the mean and spread stored by an earlier computation, so a
 * test must call computeCalibration or set those values itself. Table cells hold unadjusted
 * factors, so flagChannelOutliers divides the stored mean by the channel's constant while the
 * adjustment is in force. Flags change from "Yes" to "No" and are not set back.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "calibration/colour_factors.h"
#include "calibration/nomad_adjustment.h"
#include "calibration/outlier_removal.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "star_table_fixture.h"

namespace vellumar {
namespace {

using testing::columnCells;
using testing::StarRow;
using testing::writeStarTable;

// Factors 1.00, 1.05, 1.10, 1.40: mean 1.1375, sd 0.1797 (divisor 3), band
// 0.9578 to 1.3172, so only 1.40 lies outside. The other channel's factors
// 1.45, 1.45, 1.55, 1.55 (sd 0.0577) all lie inside their band.
const std::vector<std::string> withOutlier = {"1.00", "1.05", "1.10", "1.40"};
const std::vector<std::string> withoutOutlier = {"1.45", "1.45", "1.55", "1.55"};

struct BandCase {
  const char* name;
  int channel;         // the channel holding the outlier
  float nomadFactor;   // that channel's constant, in force
  const char* factor;  // its factor after the removal
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class RemoveOutliersBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(RemoveOutliersBand, FlagsOnlyTheStarOutsideOneSdOfTheUnadjustedMean) {
  const BandCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  // One test body serves both channels: this picks which constant is set, which column gets the
  // outlier list and which label is read at the end.
  const bool green = c.channel == greenIndex;
  (green ? state.results.greenNomadFactor : state.results.blueNomadFactor) = c.nomadFactor;
  std::vector<StarRow> rows;
  for (size_t i = 0; i < withOutlier.size(); ++i) {
    rows.push_back(
        {"Yes", green ? withOutlier[i] : withoutOutlier[i], green ? withoutOutlier[i] : withOutlier[i]});
  }
  writeStarTable(ui, rows);
  // Must come before the removal, which takes its band from the mean and spread stored here. The
  // mean is stored adjusted, for example 1.1375 x 0.80 = 0.91, but the spread is not.
  ASSERT_TRUE(computeCalibration(state.results, ui));

  EXPECT_TRUE(removeOutliers(state.results, state.measurements, ui));

  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(columnCells(ui, 0), (std::vector<std::string>{"Yes", "Yes", "Yes", "No"}));
  // The mean of 1.00, 1.05 and 1.10, adjusted.
  EXPECT_EQ(ui.text(green ? Control::gFact : Control::bFact), c.factor);
  EXPECT_EQ(ui.text(Control::rFact), "1.00");
  EXPECT_EQ(ui.text(Control::starsUsed), "3 star(s) used.");
  EXPECT_EQ(state.results.starsUsedCount, 3);
  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");
}

// Each expected text is the remaining mean 1.05 times the constant: x 0.93 = 0.9765 gives 0.98, x
// 0.80 gives 0.84 and x 0.88 = 0.924 gives 0.92.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveOutliersBand,
                         ::testing::Values(BandCase{"green_unadjusted", greenIndex, 1.0f, "1.05"},
                                           BandCase{"green_adjusted_093", greenIndex, 0.93f, "0.98"},
                                           // Against the adjusted mean 0.91 (band 0.73 to 1.09) 1.10
                                           // would go too.
                                           BandCase{"green_adjusted_080", greenIndex, 0.80f, "0.84"},
                                           BandCase{"blue_adjusted_088", blueIndex, 0.88f, "0.92"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoundCase {
  const char* name;
  const char* nomadCaption;
  float nomadFactor;
  float storedMean;
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class RemoveOutLinersBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(RemoveOutLinersBounds, KeepFactorsOnABoundAndNeverSetYes) {
  const BoundCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  ui.setText(Control::nomadBtn, c.nomadCaption);
  // The constant 0.5 makes a wrong choice visible. Dividing the mean while the adjustment is off
  // would give 2.5 and a band of 2.25 to 2.75, which rejects every row; leaving 0.625 undivided
  // while it is in force would give 0.375 to 0.875, which keeps 0.75 alone.
  state.results.greenNomadFactor = c.nomadFactor;
  state.results.colorFactors[greenIndex] = c.storedMean;
  state.results.stdDevs[greenIndex] = 0.25f;  // band 1.00 to 1.50 around 1.25
  // These numbers are exact in binary, so 1.00 and 1.50 fall precisely on the bounds and must stay
  // "Yes". The last row lies in the middle of the band but starts as "No", and has to remain so.
  writeStarTable(ui, {{"Yes", "1.00", "1.50"},
                      {"Yes", "1.50", "1.50"},
                      {"Yes", "0.75", "1.50"},
                      {"Yes", "1.75", "1.50"},
                      {"No", "1.25", "1.50"}});

  EXPECT_TRUE(flagChannelOutliers(state.results, ui, greenIndex));

  EXPECT_EQ(columnCells(ui, 0), (std::vector<std::string>{"Yes", "Yes", "No", "No", "No"}));
  // In the case with the adjustment in force, the pass leaves the undone mean 1.25 in place of the
  // stored 0.625. The stored factor is therefore unadjusted until the results are computed again.
  EXPECT_EQ(state.results.colorFactors[greenIndex], 1.25f);
  EXPECT_TRUE(ui.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveOutLinersBounds,
    ::testing::Values(BoundCase{"adjustment_off_mean_as_stored", "Turn NOMAD Adj ON", 0.5f, 1.25f},
                      // In force: the stored 0.625 is 1.25 x 0.5 and is undone first.
                      BoundCase{"adjustment_in_force_mean_undone", "Turn NOMAD Adj OFF", 0.5f, 0.625f}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutlierErrorCase {
  const char* name;
  float greenNomadFactor;
  std::vector<StarRow> rows;
  std::string message;
  std::vector<std::string> flags;
};
void PrintTo(const OutlierErrorCase& c, std::ostream* os) { *os << c.name; }

class RemoveOutLinersErrors : public ::testing::TestWithParam<OutlierErrorCase> {};

TEST_P(RemoveOutLinersErrors, ReportAndKeepWhatWasFlagged) {
  const OutlierErrorCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  state.results.greenNomadFactor = c.greenNomadFactor;
  // A mean of 0 with spread 0.1 gives the band -0.1 to 0.1, so a factor of 1.00 is an outlier as
  // soon as its row is reached.
  state.results.colorFactors[greenIndex] = 0.0f;
  state.results.stdDevs[greenIndex] = 0.1f;
  writeStarTable(ui, c.rows);

  EXPECT_FALSE(flagChannelOutliers(state.results, ui, greenIndex));

  EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
  EXPECT_EQ(columnCells(ui, 0), c.flags);
}

// A zero constant fails before any row is examined, so the flag stays "Yes". With "abc", row 1 has
// already been set to "No" when row 2 stops the pass; row 3 keeps "Yes" although its 1.00 is
// outside the band. Flags already written are not rolled back.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveOutLinersErrors,
    ::testing::Values(OutlierErrorCase{"zero_constant_in_force",
                                       0.0f,
                                       {{"Yes", "1.00", "1.50"}},
                                       "Floating point division by zero... in function removeOutLiners",
                                       {"Yes"}},
                      OutlierErrorCase{
                          "cell_holding_no_number",
                          1.0f,
                          {{"Yes", "1.00", "1.50"}, {"Yes", "abc", "1.50"}, {"Yes", "1.00", "1.50"}},
                          "\"abc\" in the star table is not a number... in function removeOutLiners",
                          {"No", "Yes", "Yes"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveOutliers, BringsASwitchedOffAdjustmentBackFirst) {
  CalibrationState state;
  HeadlessUi ui;
  state.results.greenNomadFactor = 0.93f;
  std::vector<StarRow> rows;
  for (size_t i = 0; i < withOutlier.size(); ++i) rows.push_back({"Yes", withOutlier[i], withoutOutlier[i]});
  writeStarTable(ui, rows);
  ASSERT_TRUE(computeCalibration(state.results, ui));
  // Leaves the unadjusted mean 1.1375 in the results, shown as 1.14. The removal has to restore
  // the adjustment before it recomputes, or the final label would be 1.05 instead of 0.98.
  ASSERT_TRUE(toggleNomadAdjustment(state.results, ui));
  ASSERT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj ON");
  ASSERT_EQ(ui.text(Control::gFact), "1.14");

  EXPECT_TRUE(removeOutliers(state.results, state.measurements, ui));

  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  EXPECT_EQ(columnCells(ui, 0), (std::vector<std::string>{"Yes", "Yes", "Yes", "No"}));
  EXPECT_EQ(ui.text(Control::gFact), "0.98");
}

TEST(RemoveOutliers, OneStarLeftKeepsTheOlderSpreadForTheNextPress) {
  CalibrationState state;
  HeadlessUi ui;
  // Green 1, 1, 5 and blue 1, 5, 1: mean 2.33, sd 2.31 in each channel, so
  // the blue pass takes star 2, the green pass star 3.
  writeStarTable(ui, {{"Yes", "1.00", "1.00"}, {"Yes", "1.00", "5.00"}, {"Yes", "5.00", "1.00"}});
  ASSERT_TRUE(computeCalibration(state.results, ui));
  // Kept to show that the stored spread outlives its label: with one star left there is no divisor
  // n - 1 to compute a new one.
  const float greenSd = state.results.stdDevs[greenIndex];
  const float blueSd = state.results.stdDevs[blueIndex];
  ASSERT_EQ(ui.text(Control::gStdDev), "2.31");

  EXPECT_TRUE(removeOutliers(state.results, state.measurements, ui));

  EXPECT_EQ(columnCells(ui, 0), (std::vector<std::string>{"Yes", "No", "No"}));
  EXPECT_EQ(ui.text(Control::starsUsed), "1 star(s) used.");
  // The label is emptied while the stored 2.31 stays, and that stored value sets the band for the
  // next press.
  EXPECT_EQ(ui.text(Control::gStdDev), "");
  EXPECT_EQ(ui.text(Control::bStdDev), "");
  EXPECT_EQ(state.results.stdDevs[greenIndex], greenSd);
  EXPECT_EQ(state.results.stdDevs[blueIndex], blueSd);

  // The next press compares against mean 1.00 +- 2.31: star 2's green 1.00
  // is inside, but no flag goes back to "Yes".
  EXPECT_TRUE(removeOutliers(state.results, state.measurements, ui));
  // The band is now -1.31 to 3.31.
  EXPECT_EQ(columnCells(ui, 0), (std::vector<std::string>{"Yes", "No", "No"}));
  EXPECT_EQ(ui.text(Control::gFact), "1.00");
  EXPECT_TRUE(ui.messages().empty());
}

TEST(RemoveOutliers, NoStarLeftReportsEachChannel) {
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "1.10", "1.50"}, {"Yes", "1.20", "1.50"}});
  // As a previous computation left them: green 1.00 +- 0.05 holds neither.
  state.results.colorFactors = {0.0f, 1.0f, 1.0f, 1.5f};
  // The arrays are indexed by channel, with green in slot 2. Blue's band, 1.40 to 1.60, keeps both
  // stars, so it is the green pass that removes them.
  state.results.stdDevs = {0.0f, 0.0f, 0.05f, 0.1f};

  // The call returns true even though the recomputation reports three errors, so the return value
  // does not tell a caller whether any factors were obtained.
  EXPECT_TRUE(removeOutliers(state.results, state.measurements, ui));

  EXPECT_EQ(columnCells(ui, 0), (std::vector<std::string>{"No", "No"}));
  const std::string error = "Invalid floating point operation... in function computeGridCol";
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{error, error, error}));
  // A mean over no stars leaves the label empty rather than "0.00", and the star count is still
  // updated.
  EXPECT_EQ(ui.text(Control::gFact), "");
  EXPECT_EQ(ui.text(Control::starsUsed), "0 star(s) used.");
  EXPECT_EQ(state.results.starsUsedCount, 0);
}

}  // namespace
}  // namespace vellumar
