// Star tables written straight into StringGrid1 in the layout the fills
// leave: the nine column titles in row 0, one row per star below.
#pragma once

#include <string>
#include <vector>

#include "core/headless_ui.h"
#include "core/number_text.h"

namespace vellumar::testing {

struct StarRow {
  std::string flag;         // column 0
  std::string green;        // column 2, red / green
  std::string blue;         // column 3, red / blue
  std::string bv = "0.62";  // column 5
};

inline const std::vector<std::string>& starTableTitles() {
  static const std::vector<std::string> titles = {"   Y/N",  "  Red", " Green", "  Blue", " bMag",
                                                  "   b-v ", "    X", "    Y",  "ApSize"};
  return titles;
}

// Replaces the table by the titles and the given rows; bMag, X and Y are made
// up per row so that every row is distinct.
inline void writeStarTable(Ui& ui, const std::vector<StarRow>& rows) {
  const Control grid = Control::StringGrid1;
  ui.setRowCount(grid, static_cast<int>(rows.size()) + 1);
  for (int col = 0; col < 9; ++col) ui.setCell(grid, col, 0, starTableTitles()[col]);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    ui.setCell(grid, 0, row, rows[i].flag);
    ui.setCell(grid, 1, row, "1.000");
    ui.setCell(grid, 2, row, rows[i].green);
    ui.setCell(grid, 3, row, rows[i].blue);
    ui.setCell(grid, 4, row, std::string(trimBlanks(formatFixed(11.0 + 0.25 * row, 4, 2))));
    ui.setCell(grid, 5, row, rows[i].bv);
    ui.setCell(grid, 6, row, formatInteger(100 + 37 * row, 4));
    ui.setCell(grid, 7, row, formatInteger(900 - 41 * row, 4));
    ui.setCell(grid, 8, row, " 7 x 7");
  }
}

// The cells of one column, rows 1 to RowCount - 1.
inline std::vector<std::string> columnCells(const Ui& ui, int column) {
  std::vector<std::string> cells;
  for (int row = 1; row < ui.rowCount(Control::StringGrid1); ++row) {
    cells.push_back(ui.cell(Control::StringGrid1, column, row));
  }
  return cells;
}

// One row's cells, columns 0 to 8.
inline std::vector<std::string> rowCells(const Ui& ui, int row) {
  std::vector<std::string> cells;
  for (int col = 0; col < 9; ++col) cells.push_back(ui.cell(Control::StringGrid1, col, row));
  return cells;
}

}  // namespace vellumar::testing
