/*
 * Checks how colour factors are worked out from the star table in the user interface, without a
 * real window. A test writes star rows into a HeadlessUi, runs computeCalibration and reads the
 * outcome from two places: the labels, rounded to two decimals, and state.results, in full
 * precision. The correction constants in state.results must be set before the run, because the
 * factors are multiplied by them. Further tests call the single-channel step computeGridCol and
 * the spread function sampleStdDev directly, and the last group checks the caption that names the
 * measuring method.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <stdexcept>

#include "calibration/colour_factors.h"
#include "core/calibration_state.h"
#include "core/errors.h"
#include "core/headless_ui.h"
#include "star_table_fixture.h"

namespace vellumar {
namespace {

using testing::StarRow;
using testing::writeStarTable;

// Expected labels are kept as text, so the rounding and an empty label are checked too. In a row
// the flag comes first, then the green ratio, the blue ratio and, where given, the colour index.
struct FactorCase {
  const char* name;
  std::vector<StarRow> rows;
  float greenNomadFactor;
  const char* gFact;
  const char* gStdDev;
  const char* gRMS;
  int starsUsed;
};
// Lets GoogleTest print the case name in place of the bytes of the struct.
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }

class GreenResult : public ::testing::TestWithParam<FactorCase> {};

TEST_P(GreenResult, ComesFromTheRowsFlaggedYes) {
  const FactorCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  state.results.greenNomadFactor = c.greenNomadFactor;
  writeStarTable(ui, c.rows);
  // The old text has to go even when there is no new value: with a single row the expected label
  // is empty, not 9.99.
  ui.setText(Control::gStdDev, "9.99");  // from an earlier result

  ASSERT_TRUE(computeCalibration(state.results, ui));

  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(ui.text(Control::rFact), "1.00");
  EXPECT_EQ(ui.text(Control::gFact), c.gFact);
  EXPECT_EQ(ui.text(Control::gStdDev), c.gStdDev);
  EXPECT_EQ(ui.text(Control::gRMS), c.gRMS);
  // This count follows its own rule, separate from the rows that enter the green mean, so it can
  // be higher or lower than the number of green ratios.
  EXPECT_EQ(state.results.starsUsedCount, c.starsUsed);
}

// Together these two give a green mean of 1.10, and the cases below add a third row to show
// whether it is counted.
const StarRow yes100{"Yes", "1.00", "1.50"};
const StarRow yes120{"Yes", "1.20", "1.50"};

// The 9.99 rows make a wrong filter obvious: counting one would lift the mean to (1.00 + 9.99 +
// 1.20) / 3 = 4.06. In the last case the row without a colour index still enters the green
// figures, sd sqrt(0.02 / 2) = 0.10, but not the stars used.
INSTANTIATE_TEST_SUITE_P(
    Cases, GreenResult,
    ::testing::Values(
        // 1.10 x 0.93 = 1.023; one row leaves the StdDev label empty.
        FactorCase{"one_yes_row_adjusted", {{"Yes", "1.10", "1.50"}}, 0.93f, "1.02", "", "1.02", 1},
        // Mean 1.10, sd sqrt(0.02 / 1) = 0.141, RMS sqrt((1 + 1.44) / 2) = 1.105.
        FactorCase{"two_rows_divisor_n_minus_1", {yes100, yes120}, 1.0f, "1.10", "0.14", "1.10", 2},
        // The average and the RMS carry the constant, the StdDev does not:
        // RMS sqrt((0.93^2 + 1.116^2) / 2) = 1.027.
        FactorCase{"two_rows_adjusted", {yes100, yes120}, 0.93f, "1.02", "0.14", "1.03", 2},
        FactorCase{"no_row_with_extreme_factor_ignored",
                   {yes100, {"No", "9.99", "9.99"}, yes120},
                   1.0f,
                   "1.10",
                   "0.14",
                   "1.10",
                   2},
        FactorCase{"lower_case_yes_ignored",
                   {yes100, {"yes", "9.99", "9.99"}, yes120},
                   1.0f,
                   "1.10",
                   "0.14",
                   "1.10",
                   2},
        // The green channel skips the empty cell; the count of stars used
        // comes from the rows with a colour index, so it still holds 3.
        FactorCase{"empty_green_cell_skipped_by_green_only",
                   {yes100, {"Yes", "", "1.50"}, yes120},
                   1.0f,
                   "1.10",
                   "0.14",
                   "1.10",
                   3},
        FactorCase{"row_without_colour_index_not_counted_as_used",
                   {yes100, yes120, {"Yes", "1.10", "1.50", ""}},
                   1.0f,
                   "1.10",
                   "0.10",
                   "1.10",
                   2}),
    [](const auto& info) { return std::string(info.param.name); });

// The call still returns true: a failing channel is reported by its own message and an emptied
// factor label, not by the return value.
TEST(ComputeCalibration, AllRowsNoReportsEachChannelAndKeepsTheSpreadLabels) {
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, {{"No", "1.10", "1.40"}, {"No", "1.20", "1.60"}});
  // Earlier results are planted in the state and in the labels, so the checks can tell what is
  // reset from what is left alone. Entry 0 of colorFactors belongs to no channel; red, green and
  // blue follow.
  state.results.colorFactors = {0.0f, 1.0f, 1.1f, 1.2f};
  state.results.starsUsedCount = 7;
  for (Control label : {Control::rFact, Control::gFact, Control::bFact}) ui.setText(label, "1.11");
  for (Control label : {Control::gRMS, Control::bRMS, Control::gStdDev, Control::bStdDev}) {
    ui.setText(label, "0.55");
  }

  EXPECT_TRUE(computeCalibration(state.results, ui));

  const std::string error = "Invalid floating point operation... in function computeGridCol";
  // Red fails as well, although its factor is a constant 1.00 when there are rows to count.
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{error, error, error}));
  for (Control label : {Control::rFact, Control::gFact, Control::bFact}) EXPECT_EQ(ui.text(label), "");
  for (Control label : {Control::gRMS, Control::bRMS, Control::gStdDev, Control::bStdDev}) {
    EXPECT_EQ(ui.text(label), "0.55");
  }
  EXPECT_EQ(state.results.colorFactors[redIndex], 0.0f);
  EXPECT_EQ(state.results.colorFactors[greenIndex], 0.0f);
  EXPECT_EQ(state.results.colorFactors[blueIndex], 0.0f);
  EXPECT_EQ(state.results.starsUsedCount, 0);
}

TEST(ComputeCalibration, StoresSinglePrecisionResultsAndTheCountedRatiosInRowOrder) {
  CalibrationState state;
  HeadlessUi ui;
  state.results.greenNomadFactor = 0.93f;
  state.results.blueNomadFactor = 0.88f;
  // The row flagged No stands in the middle on purpose: the ratio 1.20 from the third row must
  // move up to entry 1, with no gap left for the skipped one.
  writeStarTable(ui, {{"Yes", "1.00", "1.40"}, {"No", "5.00", "5.00"}, {"Yes", "1.20", "1.60"}});

  ASSERT_TRUE(computeCalibration(state.results, ui));

  EXPECT_EQ(state.results.colorFactors[redIndex], 1.0f);
  // The expected value is computed in 32-bit floats, sum first, then the division, then the
  // constant. The comparison is exact, so another order or a wider type could differ in the last
  // bit.
  EXPECT_EQ(state.results.colorFactors[greenIndex], (1.00f + 1.20f) / 2.0f * 0.93f);
  EXPECT_EQ(state.results.colorFactors[blueIndex], (1.40f + 1.60f) / 2.0f * 0.88f);
  // Sized to the star rows, the counted values first.
  ASSERT_EQ(state.results.greenRatios.size(), 3u);
  EXPECT_EQ(state.results.greenRatios[0], 1.00f);
  EXPECT_EQ(state.results.greenRatios[1], 1.20f);
  ASSERT_EQ(state.results.blueRatios.size(), 3u);
  EXPECT_EQ(state.results.blueRatios[0], 1.40f);
  EXPECT_EQ(state.results.blueRatios[1], 1.60f);
  // The stored spread is that of the raw ratios; the constant 0.93 does not enter it.
  EXPECT_EQ(state.results.stdDevs[greenIndex], sampleStdDev({1.00f, 1.20f}, 0, 1));
  // 1.50 x 0.88 = 1.32.
  EXPECT_EQ(ui.text(Control::bFact), "1.32");
  EXPECT_EQ(ui.text(Control::bStdDev), "0.14");
  EXPECT_EQ(state.results.starsUsedCount, 2);
}

TEST(ComputeCalibration, RecomputesFromTheFlagsAloneSoAFlipMovesTheResult) {
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "1.00", "1.40"}, {"No", "3.00", "4.00"}, {"Yes", "1.20", "1.60"}});
  ASSERT_TRUE(computeCalibration(state.results, ui));
  const std::string gFact = ui.text(Control::gFact);
  const std::string bRms = ui.text(Control::bRMS);

  // A second run on unchanged flags must repeat the result, so nothing may accumulate in
  // state.results between runs.
  ASSERT_TRUE(computeCalibration(state.results, ui));
  EXPECT_EQ(ui.text(Control::gFact), gFact);
  EXPECT_EQ(ui.text(Control::bRMS), bRms);
  EXPECT_EQ(state.results.starsUsedCount, 2);

  // Column 0 holds the flag, and the stars start at row 1, so row 2 is the second star. Counting
  // it gives green (1.00 + 3.00 + 1.20) / 3 = 1.73 and blue (1.40 + 4.00 + 1.60) / 3 = 2.33.
  ui.setCell(Control::StringGrid1, 0, 2, "Yes");
  ASSERT_TRUE(computeCalibration(state.results, ui));
  EXPECT_EQ(ui.text(Control::gFact), "1.73");
  EXPECT_EQ(ui.text(Control::bFact), "2.33");
  EXPECT_EQ(state.results.starsUsedCount, 3);
}

TEST(ComputeCalibration, ACellHoldingNoNumberFailsOnlyItsChannel) {
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "1.00", "1.40"}, {"Yes", "n/a", "1.60"}});

  EXPECT_TRUE(computeCalibration(state.results, ui));

  EXPECT_EQ(
      ui.messages(),
      (std::vector<std::string>{"\"n/a\" in the star table is not a number... in function computeGridCol"}));
  EXPECT_EQ(ui.text(Control::rFact), "1.00");
  EXPECT_EQ(ui.text(Control::gFact), "");
  // Blue is computed after green has failed and still uses both rows: (1.40 + 1.60) / 2 = 1.50.
  EXPECT_EQ(ui.text(Control::bFact), "1.50");
}

TEST(ComputeGridCol, RefusesAChannelOutsideRedToBlueAndLeavesTheText) {
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "1.00", "1.40"}});
  std::string text = "kept";
  // wcsIndex is a valid slot for a header but no colour channel, which makes it a handy index to
  // be refused.
  EXPECT_FALSE(computeGridCol(state.results, ui, wcsIndex, text));
  EXPECT_EQ(text, "kept");
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_NE(ui.messages()[0].find("... in function computeGridCol"), std::string::npos);
}

TEST(ComputeGridCol, ReturnsTheFactorUntrimmedWithTwoDecimals) {
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "12.30", "1.0468"}});
  std::string green, blue;
  ASSERT_TRUE(computeGridCol(state.results, ui, greenIndex, green));
  ASSERT_TRUE(computeGridCol(state.results, ui, blueIndex, blue));
  EXPECT_EQ(green, "12.30");
  EXPECT_EQ(blue, "1.05");
}

TEST(SampleStdDev, DividesByNMinusOneOverTheGivenRange) {
  // The mean is 1.1 and both values are 0.1 away, so the squares add up to 0.02, divided by 2 - 1.
  EXPECT_FLOAT_EQ(sampleStdDev({1.0f, 1.2f}, 0, 1), std::sqrt(0.02f));
  // Entries 1 to 3 of five: 2, 4, 6 -> sd 2.
  EXPECT_FLOAT_EQ(sampleStdDev({100.0f, 2.0f, 4.0f, 6.0f, -100.0f}, 1, 3), 2.0f);
  // Equal values must give exactly zero, with no rounding residue.
  EXPECT_EQ(sampleStdDev({1.5f, 1.5f, 1.5f}, 0, 2), 0.0f);
}

// Both ends of the range are inclusive, so 0 to 2 already runs past an array of two. One value
// leaves a divisor of zero and counts as a failed operation; a reversed or negative range is an
// index error.
TEST(SampleStdDev, RefusesASingleValueAndARangeOutsideTheArray) {
  EXPECT_THROW(sampleStdDev({1.0f, 2.0f}, 1, 1), OperationError);
  EXPECT_THROW(sampleStdDev({1.0f, 2.0f}, 0, 2), std::out_of_range);
  EXPECT_THROW(sampleStdDev({1.0f, 2.0f}, 1, 0), std::out_of_range);
  EXPECT_THROW(sampleStdDev({}, -1, 0), std::out_of_range);
}

// The caption depends on two settings, but the photometry only matters when the method is Classic.
struct MethodCase {
  const char* name;
  int32_t method;
  int32_t photometry;
  const char* caption;
};
void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class MethodName : public ::testing::TestWithParam<MethodCase> {};

TEST_P(MethodName, NamesTheMethodInForce) {
  const MethodCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  // Makes sure the caption is written in each case and not just left standing.
  ui.setText(Control::Label33, "previous");
  state.settings.calibrationMethod = c.method;
  state.settings.PhotometricMethod = c.photometry;
  // Stray check marks do not decide: the method in force does.
  ui.setChecked(Control::Vellumar1, c.method != 1);
  ui.setChecked(Control::SExtractor1, true);
  EXPECT_TRUE(showMethodName(state.settings, ui));
  EXPECT_EQ(ui.text(Control::Label33), c.caption);
}

// Relaxed SExtractor keeps its own caption even with star centres chosen. Numbers 0 and 4 fall
// back to Classic, and 4 shows that the photometry setting still applies after the fallback.
INSTANTIATE_TEST_SUITE_P(
    Cases, MethodName,
    ::testing::Values(MethodCase{"classic_local_background", 1, localBackground, "Vellumar Classic"},
                      MethodCase{"classic_star_centers", 1, starCentersOnly, "Star Centers Only"},
                      MethodCase{"sextractor", 2, localBackground, "SExtractor"},
                      MethodCase{"sextractor_relaxed", 3, starCentersOnly, "SExtractor Relaxed"},
                      // No method chosen, or a stored number naming none:
                      // the run measured with Classic.
                      MethodCase{"none_chosen_is_classic", 0, localBackground, "Vellumar Classic"},
                      MethodCase{"unknown_with_star_centers", 4, starCentersOnly, "Star Centers Only"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar
