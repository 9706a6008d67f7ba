#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "calibration/colour_factors.h"
#include "calibration/nomad_adjustment.h"
#include "calibration/star_table_interaction.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "star_table_fixture.h"

namespace vellumar {
namespace {

using testing::columnCells;
using testing::rowCells;
using testing::StarRow;
using testing::writeStarTable;

// Five stars, the fifth flagged "No" with far-off factors.
const std::vector<StarRow> fiveStars = {{"Yes", "1.00", "1.40"},
                                        {"Yes", "1.10", "1.50"},
                                        {"Yes", "1.20", "1.60"},
                                        {"Yes", "1.10", "1.50"},
                                        {"No", "2.10", "3.00"}};

std::vector<std::string> resultCaptions(const Ui& ui) {
  std::vector<std::string> captions;
  for (Control c : {Control::rFact, Control::gFact, Control::bFact, Control::gRMS, Control::bRMS,
                    Control::gStdDev, Control::bStdDev, Control::starsUsed}) {
    captions.push_back(ui.text(c));
  }
  return captions;
}

TEST(FlagToggle, NoToYesIncludesTheStarAndBackRestoresTheResult) {
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, fiveStars);
  ASSERT_TRUE(computeCalibration(state.results, ui));
  ui.setText(Control::starsUsed, "4 star(s) used.");
  const std::vector<std::string> before = resultCaptions(ui);
  ASSERT_EQ(ui.text(Control::gFact), "1.10");

  EXPECT_TRUE(toggleStarOrSortColumn(state.results, state.measurements, ui, 0, 5));
  EXPECT_EQ(ui.cell(Control::StringGrid1, 0, 5), "Yes");
  // (1.00 + 1.10 + 1.20 + 1.10 + 2.10) / 5 and (1.4 + 1.5 + 1.6 + 1.5 + 3.0) / 5
  EXPECT_EQ(ui.text(Control::gFact), "1.30");
  EXPECT_EQ(ui.text(Control::bFact), "1.80");
  EXPECT_EQ(ui.text(Control::starsUsed), "5 star(s) used.");
  EXPECT_EQ(state.results.starsUsedCount, 5);

  EXPECT_TRUE(toggleStarOrSortColumn(state.results, state.measurements, ui, 0, 5));
  EXPECT_EQ(ui.cell(Control::StringGrid1, 0, 5), "No");
  EXPECT_EQ(resultCaptions(ui), before);
  EXPECT_TRUE(ui.messages().empty());
}

TEST(FlagToggle, WhileTheAdjustmentIsOffBringsItBackAndRecomputesWithIt) {
  CalibrationState state;
  HeadlessUi ui;
  state.results.greenNomadFactor = 0.93f;
  writeStarTable(ui, fiveStars);
  ASSERT_TRUE(computeCalibration(state.results, ui));
  ASSERT_TRUE(toggleNomadAdjustment(state.results, ui));
  ASSERT_EQ(ui.text(Control::gFact), "1.10");

  EXPECT_TRUE(toggleStarOrSortColumn(state.results, state.measurements, ui, 0, 1));

  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  // Stars 2 to 4: 1.1333 x 0.93
  EXPECT_EQ(ui.text(Control::gFact), "1.05");
  EXPECT_FLOAT_EQ(state.results.colorFactors[greenIndex], (1.10f + 1.20f + 1.10f) / 3.0f * 0.93f);
}

TEST(FlagToggle, TheLastYesMadeNoReportsEachChannel) {
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, {{"No", "1.00", "1.40"}, {"Yes", "1.10", "1.50"}});
  ASSERT_TRUE(computeCalibration(state.results, ui));

  EXPECT_TRUE(toggleStarOrSortColumn(state.results, state.measurements, ui, 0, 2));

  const std::string error = "Invalid floating point operation... in function computeGridCol";
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{error, error, error}));
  EXPECT_EQ(ui.text(Control::gFact), "");
  EXPECT_EQ(ui.text(Control::starsUsed), "0 star(s) used.");
}

struct IdleClickCase {
  const char* name;
  int column;
  int row;
  const char* flag;  // written into row 1's flag first
};
void PrintTo(const IdleClickCase& c, std::ostream* os) { *os << c.name; }

class DoubleClickChangingNothing : public ::testing::TestWithParam<IdleClickCase> {};

TEST_P(DoubleClickChangingNothing, LeavesTableAndResults) {
  const IdleClickCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "1.20", "1.10"}, {"Yes", "1.00", "1.50"}});
  ui.setCell(Control::StringGrid1, 0, 1, c.flag);
  ui.setText(Control::gFact, "1.07");

  EXPECT_TRUE(toggleStarOrSortColumn(state.results, state.measurements, ui, c.column, c.row));

  EXPECT_EQ(rowCells(ui, 1)[0], c.flag);
  EXPECT_EQ(columnCells(ui, 2), (std::vector<std::string>{"1.20", "1.00"}));
  EXPECT_EQ(ui.text(Control::gFact), "1.07");
  EXPECT_TRUE(ui.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DoubleClickChangingNothing,
                         ::testing::Values(
                             // The rows of a cleared table hold one blank and no star.
                             IdleClickCase{"blank_flag_of_a_cleared_row", 0, 1, " "},
                             IdleClickCase{"empty_flag", 0, 1, ""},
                             IdleClickCase{"title_of_the_flag_column", 0, 0, "Yes"},
                             IdleClickCase{"below_the_last_row", 0, 7, "Yes"},
                             IdleClickCase{"right_of_the_last_column", 9, 1, "Yes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableSortByDoubleClick, OrdersByTheColumnWithFlagsMovingAndBringsTheAdjustmentBack) {
  CalibrationState state;
  HeadlessUi ui;
  state.results.blueNomadFactor = 0.88f;
  writeStarTable(ui, {{"Yes", "1.00", "1.60"}, {"No", "1.40", "1.20"}, {"Yes", "1.10", "1.40"}});
  ASSERT_TRUE(computeCalibration(state.results, ui));
  const std::vector<std::string> row2 = rowCells(ui, 2);
  ASSERT_TRUE(toggleNomadAdjustment(state.results, ui));
  const float unadjustedBlue = state.results.colorFactors[blueIndex];

  // On the column title, as a user sorting by "  Blue" would.
  EXPECT_TRUE(toggleStarOrSortColumn(state.results, state.measurements, ui, 3, 0));

  EXPECT_EQ(columnCells(ui, 3), (std::vector<std::string>{"1.20", "1.40", "1.60"}));
  EXPECT_EQ(columnCells(ui, 0), (std::vector<std::string>{"No", "Yes", "Yes"}));
  EXPECT_EQ(rowCells(ui, 1), row2);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 3, 0), "  Blue");
  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  EXPECT_FLOAT_EQ(state.results.colorFactors[blueIndex], unadjustedBlue * 0.88f);

  // Flags travelled with their stars: the result is the same.
  const std::vector<std::string> sorted = resultCaptions(ui);
  ASSERT_TRUE(computeCalibration(state.results, ui));
  EXPECT_EQ(resultCaptions(ui), sorted);
}

struct ReferenceCase {
  const char* name;
  std::function<bool(Ui&)> handler;
  // rFact, gFact, bFact, gRMS, bRMS after the double-click
  std::vector<std::string> factors;
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class ReferenceChannel : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceChannel, DividesTheOtherLabelsByTheShownReference) {
  const ReferenceCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  ui.setText(Control::rFact, "1.00");
  ui.setText(Control::gFact, "1.07");
  ui.setText(Control::bFact, "1.20");
  ui.setText(Control::gRMS, "1.10");
  ui.setText(Control::bRMS, "1.25");
  ui.setText(Control::gStdDev, "0.05");
  ui.setText(Control::bStdDev, "0.07");
  state.results.colorFactors = {0.0f, 1.0f, 1.07f, 1.2f};

  EXPECT_TRUE(c.handler(ui));

  EXPECT_EQ(
      (std::vector<std::string>{ui.text(Control::rFact), ui.text(Control::gFact), ui.text(Control::bFact),
                                ui.text(Control::gRMS), ui.text(Control::bRMS)}),
      c.factors);
  EXPECT_EQ(ui.text(Control::gStdDev), "0.05");
  EXPECT_EQ(ui.text(Control::bStdDev), "0.07");
  EXPECT_EQ(state.results.colorFactors, (std::array<float, 4>{0.0f, 1.0f, 1.07f, 1.2f}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceChannel,
    ::testing::Values(
        ReferenceCase{"green", makeGreenReference, {"0.93", "1.00", "1.12", "1.03", "1.17"}},
        ReferenceCase{"blue", makeBlueReference, {"0.83", "0.89", "1.00", "0.92", "1.04"}},
        // Red already shows 1.00: nothing happens.
        ReferenceCase{"red_already_reference", makeRedReference, {"1.00", "1.07", "1.20", "1.10", "1.25"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReferenceChannel, BackToRedWorksOnTheRoundedCaptions) {
  CalibrationState state;
  HeadlessUi ui;
  ui.setText(Control::rFact, "1.00");
  ui.setText(Control::gFact, "1.07");
  ui.setText(Control::bFact, "1.20");
  ui.setText(Control::gRMS, "1.10");
  ui.setText(Control::bRMS, "1.25");
  ASSERT_TRUE(makeGreenReference(ui));
  ASSERT_EQ(ui.text(Control::rFact), "0.93");

  EXPECT_TRUE(makeRedReference(ui));

  // 1.00 / 0.93, not the 1.07 the calibration gave.
  EXPECT_EQ(ui.text(Control::gFact), "1.08");
  EXPECT_EQ(ui.text(Control::bFact), "1.20");
  EXPECT_EQ(ui.text(Control::rFact), "1.00");
  EXPECT_EQ(ui.text(Control::gRMS), "1.11");
  EXPECT_EQ(ui.text(Control::bRMS), "1.26");
}

TEST(ReferenceChannel, RightAfterACalibrationRedChangesNothing) {
  CalibrationState state;
  HeadlessUi ui;
  writeStarTable(ui, fiveStars);
  ASSERT_TRUE(computeCalibration(state.results, ui));
  const std::vector<std::string> before = resultCaptions(ui);

  EXPECT_TRUE(makeRedReference(ui));

  EXPECT_EQ(resultCaptions(ui), before);
  EXPECT_TRUE(ui.messages().empty());
}

struct ReferenceErrorCase {
  const char* name;
  const char* rFact;
  const char* gFact;
  const char* message;
};
void PrintTo(const ReferenceErrorCase& c, std::ostream* os) { *os << c.name; }

class ReferenceShowingNoNumber : public ::testing::TestWithParam<ReferenceErrorCase> {};

TEST_P(ReferenceShowingNoNumber, ReportsTheErrorAndChangesNoCaption) {
  const ReferenceErrorCase& c = GetParam();
  CalibrationState state;
  HeadlessUi ui;
  ui.setText(Control::rFact, c.rFact);
  ui.setText(Control::gFact, c.gFact);
  ui.setText(Control::bFact, "1.20");
  const std::vector<std::string> before = resultCaptions(ui);

  EXPECT_FALSE(makeGreenReference(ui));

  EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
  EXPECT_EQ(resultCaptions(ui), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceShowingNoNumber,
                         ::testing::Values(ReferenceErrorCase{"before_any_calibration", "", "",
                                                              "Invalid floating point operation"},
                                           ReferenceErrorCase{"reference_zero", "1.00", "0.00",
                                                              "Floating point division by zero"},
                                           ReferenceErrorCase{"reference_not_a_number", "1.00", "n/a",
                                                              "Floating point division by zero"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RescaleCase {
  const char* name;
  const char* base;
  const char* target;
  const char* result;
};
void PrintTo(const RescaleCase& c, std::ostream* os) { *os << c.name; }

class RescaleLabel : public ::testing::TestWithParam<RescaleCase> {};

TEST_P(RescaleLabel, WritesTheQuotientWithTwoDecimalsTrimmed) {
  const RescaleCase& c = GetParam();
  HeadlessUi ui;
  ui.setText(Control::gFact, c.base);
  ui.setText(Control::bRMS, c.target);
  rescaleLabel(ui, Control::gFact, Control::bRMS);
  EXPECT_EQ(ui.text(Control::bRMS), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, RescaleLabel,
                         ::testing::Values(RescaleCase{"ordinary", "1.07", "1.20", "1.12"},
                                           RescaleCase{"empty_target_reads_0", "1.07", "", "0.00"},
                                           RescaleCase{"target_showing_text_reads_0", "1.07", "abc", "0.00"},
                                           RescaleCase{"wider_than_eight_in_full", "0.01", "123456.00",
                                                       "12345600.00"},
                                           RescaleCase{"negative", "2.00", "-0.50", "-0.25"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar
