#include <gtest/gtest.h>

#include "core/headless_ui.h"
#include "run/manual_calculator.h"

namespace vellumar {
namespace {

constexpr Control grid = Control::StringGrid2;

void fillRow(HeadlessUi& ui, int row, const char* red, const char* green, const char* blue) {
  ui.setCell(grid, 0, row, red);
  ui.setCell(grid, 1, row, green);
  ui.setCell(grid, 2, row, blue);
}

TEST(ManualCalculator, FactorsPerRowAndTheirAverages) {
  HeadlessUi ui;
  setupManualGrid(ui);
  fillRow(ui, 1, "1000", "800", "500");
  fillRow(ui, 2, " 1000 ", "800", "500");
  EXPECT_TRUE(xcomputeGrid(ui));
  for (int row : {1, 2}) {
    EXPECT_EQ(ui.cell(grid, 3, row), "1.250");
    EXPECT_EQ(ui.cell(grid, 4, row), "2.000");
  }
  EXPECT_EQ(ui.text(Control::Form6_Label1), "1.250");
  EXPECT_EQ(ui.text(Control::Form6_Label2), "2.000");
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(ui.cell(grid, 4, 0), "  Blue_F");
}

TEST(ManualCalculator, AnEmptyGreenCellStopsAtItsRowAndKeepsEarlierRows) {
  HeadlessUi ui;
  fillRow(ui, 1, "1000", "800", "500");
  fillRow(ui, 2, "1000", "", "500");
  ui.setText(Control::Form6_Label1, "old");
  EXPECT_FALSE(xcomputeGrid(ui));
  EXPECT_EQ(ui.cell(grid, 3, 1), "1.250");
  EXPECT_EQ(ui.cell(grid, 3, 2), "");
  EXPECT_EQ(ui.text(Control::Form6_Label1), "old");
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "Floating point division by zero... in function xcomputeGrid.");
}

TEST(ManualCalculator, CountsFilledRowsButComputesTheFirstOnes) {
  // Rows 1 and 3 filled: n = 2, so the empty row 2 is computed (0 / 0) and
  // fails; row 3 is never reached.
  HeadlessUi ui;
  fillRow(ui, 1, "1000", "800", "500");
  fillRow(ui, 3, "900", "900", "900");
  EXPECT_FALSE(xcomputeGrid(ui));
  EXPECT_EQ(ui.cell(grid, 3, 1), "1.250");
  EXPECT_EQ(ui.cell(grid, 3, 3), "");
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "Invalid floating point operation... in function xcomputeGrid.");
}

TEST(ManualCalculator, AnEmptyTableLeavesTheLabels) {
  HeadlessUi ui;
  ui.setText(Control::Form6_Label1, "1.111");
  EXPECT_TRUE(xcomputeGrid(ui));
  EXPECT_EQ(ui.text(Control::Form6_Label1), "1.111");
  clearManualGrid(ui);
  EXPECT_EQ(ui.text(Control::Form6_Label1), "");
}

TEST(ManualCalculator, ClearEmptiesEveryRowButTheTitles) {
  HeadlessUi ui;
  setupManualGrid(ui);
  fillRow(ui, 1, "1000", "800", "500");
  fillRow(ui, 9, "1", "2", "3");
  clearManualGrid(ui);
  EXPECT_EQ(ui.cell(grid, 0, 1), "");
  EXPECT_EQ(ui.cell(grid, 2, 9), "");
  EXPECT_EQ(ui.cell(grid, 0, 0), " Red");
}

}  // namespace
}  // namespace vellumar
