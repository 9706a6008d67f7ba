/*
 * Switches the NOMAD adjustment off and on through a headless Ui and checks both the shown labels
 * and the stored factors. The button caption carries the state and names the next action, so "Turn
 * NOMAD Adj OFF" means the adjustment is in force. Switching off divides the green and blue
 * factors and RMS values by their channel's constant, switching on multiplies them again, and
 * restoring does so only when the caption says the adjustment is off. Where realistic labels are
 * needed, a star table is written and computeCalibration runs first, because it fills the results
 * that the switch rescales.
 */
#include <gtest/gtest.h>

#include "calibration/colour_factors.h"
#include "calibration/nomad_adjustment.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "star_table_fixture.h"

namespace vellumar {
namespace {

using testing::columnCells;
using testing::writeStarTable;

// Holds label texts rather than numbers, so a comparison sees the same two-decimal rounding as the
// user.
struct ResultLabels {
  std::string rFact, gFact, bFact, gRMS, bRMS, gStdDev, bStdDev;
  bool operator==(const ResultLabels&) const = default;
};

ResultLabels labels(const Ui& ui) {
  return {ui.text(Control::rFact),  ui.text(Control::gFact), ui.text(Control::bFact),
          ui.text(Control::gRMS),   ui.text(Control::bRMS),  ui.text(Control::gStdDev),
          ui.text(Control::bStdDev)};
}

// GoogleTest finds this overload by argument-dependent lookup and uses it to print both sides of a
// failed comparison.
void PrintTo(const ResultLabels& l, std::ostream* os) {
  *os << l.rFact << " " << l.gFact << " " << l.bFact << " rms " << l.gRMS << " " << l.bRMS << " sd "
      << l.gStdDev << " " << l.bStdDev;
}

TEST(NomadSwitch, OffAndOnAgainRescalesTheShownResultsAndLeavesTheSpread) {
  CalibrationState state;
  HeadlessUi ui;
  state.results.greenNomadFactor = 0.93f;
  state.results.blueNomadFactor = 0.88f;
  writeStarTable(ui, {{"Yes", "1.00", "1.40"}, {"Yes", "1.20", "1.60"}});
  ASSERT_TRUE(computeCalibration(state.results, ui));
  const ResultLabels adjusted = labels(ui);
  ASSERT_EQ(adjusted, (ResultLabels{"1.00", "1.02", "1.32", "1.03", "1.32", "0.14", "0.14"}));
  const auto stdDevs = state.results.stdDevs;

  EXPECT_TRUE(toggleNomadAdjustment(state.results, ui));
  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj ON");
  // gRMS comes from the shown 1.03: 1.03 / 0.93 = 1.108, where the RMS of the
  // unadjusted factors would give 1.10.
  EXPECT_EQ(labels(ui), (ResultLabels{"1.00", "1.10", "1.50", "1.11", "1.50", "0.14", "0.14"}));
  // The stored factor is divided unrounded: 1.023 / 0.93 gives 1.10 again, while the shown 1.02
  // would give 1.097.
  EXPECT_FLOAT_EQ(state.results.colorFactors[greenIndex], 1.10f);
  EXPECT_FLOAT_EQ(state.results.colorFactors[blueIndex], 1.50f);

  EXPECT_TRUE(toggleNomadAdjustment(state.results, ui));
  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  // 1.11 x 0.93 = 1.032 shows as 1.03 and 1.50 x 0.88 = 1.32, so these RMS texts survive the round
  // trip; other values need not.
  EXPECT_EQ(labels(ui), adjusted);
  EXPECT_EQ(state.results.stdDevs, stdDevs);
  EXPECT_EQ(columnCells(ui, 0), (std::vector<std::string>{"Yes", "Yes"}));
  EXPECT_TRUE(ui.messages().empty());
}

TEST(NomadSwitch, RmsIsRescaledFromItsRoundedTextSoItCanDrift) {
  CalibrationState state;
  HeadlessUi ui;
  state.results.greenNomadFactor = 1.2f;
  state.results.blueNomadFactor = 0.88f;
  ui.setText(Control::gRMS, "0.51");
  ui.setText(Control::bRMS, "1.53");
  // 0.51 / 1.2 = 0.425 -> 0.42, and 0.42 x 1.2 = 0.504 -> 0.50: the shown
  // text, not the stored value, is rescaled. 1.53 / 0.88 = 1.739 -> 1.74,
  // 1.74 x 0.88 = 1.531 -> 1.53.
  ASSERT_TRUE(toggleNomadAdjustment(state.results, ui));
  EXPECT_EQ(ui.text(Control::gRMS), "0.42");
  EXPECT_EQ(ui.text(Control::bRMS), "1.74");
  ASSERT_TRUE(toggleNomadAdjustment(state.results, ui));
  EXPECT_EQ(ui.text(Control::gRMS), "0.50");
  EXPECT_EQ(ui.text(Control::bRMS), "1.53");
}

TEST(NomadSwitch, BeforeAnyCalibrationShowsZeros) {
  CalibrationState state;
  HeadlessUi ui;
  ASSERT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");

  EXPECT_TRUE(toggleNomadAdjustment(state.results, ui));

  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj ON");
  // An empty RMS label reads as 0, so the switch writes a number where there was none. Red is not
  // rescaled and its label stays empty.
  for (Control label : {Control::gFact, Control::bFact, Control::gRMS, Control::bRMS}) {
    EXPECT_EQ(ui.text(label), "0.00") << controlName(label);
  }
  EXPECT_EQ(ui.text(Control::rFact), "");
}

TEST(NomadSwitch, AZeroConstantCannotBeSwitchedOffAndNothingChanges) {
  CalibrationState state;
  HeadlessUi ui;
  state.results.greenNomadFactor = 0.0f;
  // Blue's constant is usable, so this also checks that blue is not rescaled before green fails:
  // the switch changes both channels or neither.
  state.results.blueNomadFactor = 0.88f;
  writeStarTable(ui, {{"Yes", "1.00", "1.40"}, {"Yes", "1.20", "1.60"}});
  ASSERT_TRUE(computeCalibration(state.results, ui));
  const ResultLabels before = labels(ui);
  const auto factors = state.results.colorFactors;

  EXPECT_FALSE(toggleNomadAdjustment(state.results, ui));

  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Floating point division by zero"});
  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  EXPECT_EQ(labels(ui), before);
  EXPECT_EQ(state.results.colorFactors, factors);
}

TEST(NomadSwitch, RestoreActsOnlyWhileSwitchedOff) {
  CalibrationState state;
  HeadlessUi ui;
  state.results.greenNomadFactor = 0.5f;
  state.results.colorFactors[greenIndex] = 2.0f;
  EXPECT_TRUE(restoreNomadAdjustment(state.results, ui));
  EXPECT_EQ(state.results.colorFactors[greenIndex], 2.0f);

  // Writing the caption is enough to make the adjustment count as off. The restore then gives 2.0
  // x 0.5 = 1.0, exact in binary, so plain equality holds.
  ui.setText(Control::nomadBtn, "Turn NOMAD Adj ON");
  EXPECT_TRUE(restoreNomadAdjustment(state.results, ui));
  EXPECT_EQ(state.results.colorFactors[greenIndex], 1.0f);
  EXPECT_EQ(ui.text(Control::gFact), "1.00");
  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");
}

}  // namespace
}  // namespace vellumar
