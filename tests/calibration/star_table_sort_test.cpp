#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>

#include "calibration/star_table_sort.h"
#include "core/headless_ui.h"
#include "star_table_fixture.h"

namespace vellumar {
namespace {

using testing::columnCells;
using testing::rowCells;
using testing::StarRow;
using testing::writeStarTable;

struct OrderCase {
  const char* name;
  const char* first;
  const char* second;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class CollationOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CollationOrder, PutsTheFirstBeforeTheSecond) {
  const OrderCase& c = GetParam();
  EXPECT_TRUE(collatesBefore(c.first, c.second));
  EXPECT_FALSE(collatesBefore(c.second, c.first));
}

INSTANTIATE_TEST_SUITE_P(Cases, CollationOrder,
                         ::testing::Values(OrderCase{"letter_case_ignored_upper_first", "ABC", "abd"},
                                           OrderCase{"letter_case_ignored_lower_first", "abc", "ABD"},
                                           OrderCase{"no_before_yes", "No", "Yes"},
                                           OrderCase{"positive_same_width_by_value", "1.05", "1.20"},
                                           OrderCase{"negative_same_form_by_value", "-0.50", "-0.10"},
                                           OrderCase{"negative_same_form_greater_digits", "-1.20", "-0.90"},
                                           OrderCase{"negative_zero_after_small_negative", "-0.01", "-0.00"},
                                           OrderCase{"negative_before_positive", "-0.10", "0.05"},
                                           OrderCase{"padded_positions_by_value", "  85", " 120"},
                                           OrderCase{"padded_negative_positions_by_value", "  -9", "  -5"},
                                           OrderCase{"different_widths_stay_text_order", "10.20", "9.50"},
                                           OrderCase{"aperture_texts", " 11x11", " 3 x 3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CollationOrder, EqualTextsAndTextsEqualButForCaseAreNotOrdered) {
  EXPECT_FALSE(collatesBefore("1.00", "1.00"));
  EXPECT_FALSE(collatesBefore("Yes", "yes"));
  EXPECT_FALSE(collatesBefore("yes", "Yes"));
}

TEST(CollationOrder, IsAStrictWeakOrderOverMixedForms) {
  // Texts that a value order for some pairs and a text order for others
  // could turn into a cycle.
  std::vector<std::string> texts = {"-0.10",  "-0.50", "-0.2",  "0.3", "-1.0", "abc", "ABC", " -7",
                                    "-10.00", "9.50",  "10.20", "",    " ",    "-",   "-.5", "-0.10x"};
  for (const auto& a : texts) {
    EXPECT_FALSE(collatesBefore(a, a)) << a;
    for (const auto& b : texts) {
      for (const auto& c : texts) {
        if (collatesBefore(a, b) && collatesBefore(b, c)) {
          EXPECT_TRUE(collatesBefore(a, c)) << a << " < " << b << " < " << c;
        }
      }
    }
  }
}

TEST(SortStringGrid, OrdersTheRowsByTheColumnAndMovesWholeRows) {
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "1.00", "1.60"}, {"No", "1.40", "1.20"}, {"Yes", "1.10", "1.40"}});
  const std::vector<std::string> row1 = rowCells(ui, 1);
  const std::vector<std::string> row2 = rowCells(ui, 2);
  const std::vector<std::string> row3 = rowCells(ui, 3);

  EXPECT_TRUE(SortStringGrid(ui, Control::StringGrid1, 3));

  EXPECT_EQ(rowCells(ui, 1), row2);
  EXPECT_EQ(rowCells(ui, 2), row3);
  EXPECT_EQ(rowCells(ui, 3), row1);
  EXPECT_EQ(rowCells(ui, 0), testing::starTableTitles());

  // Ascending only: the same column again keeps the order.
  EXPECT_TRUE(SortStringGrid(ui, Control::StringGrid1, 3));
  EXPECT_EQ(rowCells(ui, 1), row2);
  EXPECT_EQ(rowCells(ui, 3), row1);
  EXPECT_TRUE(ui.messages().empty());
}

TEST(SortStringGrid, TheSelectedStarStaysSelectedWhereverItsRowGoes) {
  // Sorted by column 3, rows 1, 2, 3 move to rows 3, 1, 2.
  constexpr int rowAfterSort[] = {0, 3, 1, 2};
  for (int selected : {0, 1, 2, 3}) {
    HeadlessUi ui;
    writeStarTable(ui, {{"Yes", "1.00", "1.60"}, {"No", "1.40", "1.20"}, {"Yes", "1.10", "1.40"}});
    ui.setCurrentRow(Control::StringGrid1, selected);
    const std::vector<std::string> star = rowCells(ui, selected);

    ASSERT_TRUE(SortStringGrid(ui, Control::StringGrid1, 3));

    const int now = ui.currentRow(Control::StringGrid1);
    if (selected == 0) {
      EXPECT_EQ(now, 0) << "nothing selected stays so";
      continue;
    }
    EXPECT_EQ(now, rowAfterSort[selected]) << "row " << selected;
    EXPECT_EQ(rowCells(ui, now), star) << "row " << selected;
  }
}

TEST(SortStringGrid, OrdersNegativeColourIndicesByValue) {
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "1.00", "1.50", "-0.10"},
                      {"Yes", "1.00", "1.50", "0.25"},
                      {"Yes", "1.00", "1.50", "-0.45"},
                      {"Yes", "1.00", "1.50", "0.05"},
                      {"Yes", "1.00", "1.50", "-0.05"}});

  ASSERT_TRUE(SortStringGrid(ui, Control::StringGrid1, 5));

  EXPECT_EQ(columnCells(ui, 5), (std::vector<std::string>{"-0.45", "-0.10", "-0.05", "0.05", "0.25"}));
}

TEST(SortStringGrid, OrdersEqualCellsByTheWholeRowFlagFirst) {
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "1.00", "1.20"}, {"No", "1.30", "1.20"}, {"Yes", "0.90", "1.20"}});

  ASSERT_TRUE(SortStringGrid(ui, Control::StringGrid1, 3));

  EXPECT_EQ(columnCells(ui, 0), (std::vector<std::string>{"No", "Yes", "Yes"}));
  EXPECT_EQ(columnCells(ui, 2), (std::vector<std::string>{"1.30", "0.90", "1.00"}));
}

TEST(SortStringGrid, OrdersRightAlignedPositionsByValue) {
  HeadlessUi ui;
  writeStarTable(
      ui,
      {{"Yes", "1.00", "1.50"}, {"Yes", "1.00", "1.50"}, {"Yes", "1.00", "1.50"}, {"Yes", "1.00", "1.50"}});
  const std::vector<std::string> xs = {"  85", "1234", "   7", " 120"};
  for (int row = 1; row <= 4; ++row) ui.setCell(Control::StringGrid1, 6, row, xs[row - 1]);

  ASSERT_TRUE(SortStringGrid(ui, Control::StringGrid1, 6));

  EXPECT_EQ(columnCells(ui, 6), (std::vector<std::string>{"   7", "  85", " 120", "1234"}));
}

TEST(SortStringGrid, KeepsEveryCellTextWhateverItHolds) {
  HeadlessUi ui;
  writeStarTable(ui, {{"Yes", "1@2", "b@c\nd"}, {"Yes", "0@9", "x\ny@"}});

  ASSERT_TRUE(SortStringGrid(ui, Control::StringGrid1, 2));

  EXPECT_EQ(columnCells(ui, 2), (std::vector<std::string>{"0@9", "1@2"}));
  EXPECT_EQ(columnCells(ui, 3), (std::vector<std::string>{"x\ny@", "b@c\nd"}));
}

}  // namespace
}  // namespace vellumar
