#include "calibration/star_table_sort.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/errors.h"

namespace vellumar {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when the text is blanks, "-", digits, optionally "." and digits, blanks.
bool isNegativeDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i == text.size() || text[i] != '-') return false;
  ++i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (digits == 0) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t decimals = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++decimals;
    if (decimals == 0) return false;
  }
  while (i < text.size() && isBlank(text[i])) ++i;
  return i == text.size();
}

}  // namespace

// Replacing each digit of a negative number by its nines' complement turns
// the greater magnitude into the smaller text, so that among negative
// numbers of the same form the order of the texts is the order of value.
// "-" sorts before every digit, so negatives come before non-negatives, and
// non-negatives of equal width are in order of value already. The key is a
// plain string compared byte by byte, so the order is a strict weak order
// for any texts.
std::string starTableCollationKey(std::string_view text) {
  std::string key(text);
  const bool negative = isNegativeDecimal(text);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if (negative && isDigit(c))
      c = static_cast<char>('9' - (c - '0'));
  }
  return key;
}

bool collatesBefore(std::string_view a, std::string_view b) {
  return starTableCollationKey(a) < starTableCollationKey(b);
}

bool SortStringGrid(Ui& ui, Control grid, int column) {
  try {
    const int rows = ui.rowCount(grid);
    const int columns = ui.columnCount(grid);
    if (rows <= 2) return true;
    struct Row {
      std::vector<std::string> cells;
      std::string sortKey;
      std::vector<std::string> cellKeys;
    };
    std::vector<Row> table(static_cast<size_t>(rows - 1));
    for (int row = 1; row < rows; ++row) {
      Row& r = table[row - 1];
      r.cells.resize(static_cast<size_t>(columns));
      r.cellKeys.resize(static_cast<size_t>(columns));
      for (int col = 0; col < columns; ++col) {
        r.cells[col] = ui.cell(grid, col, row);
        r.cellKeys[col] = starTableCollationKey(r.cells[col]);
      }
      r.sortKey = starTableCollationKey(ui.cell(grid, column, row));
    }
    std::vector<size_t> order(table.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&table](size_t a, size_t b) {
      if (table[a].sortKey != table[b].sortKey) return table[a].sortKey < table[b].sortKey;
      return table[a].cellKeys < table[b].cellKeys;
    });
    // The selected star stays selected: the current row moves with it.
    const int current = ui.currentRow(grid);
    int currentAfter = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      const Row& r = table[order[i]];
      for (int col = 0; col < columns; ++col) ui.setCell(grid, col, static_cast<int>(i) + 1, r.cells[col]);
      if (current > 0 && static_cast<int>(order[i]) + 1 == current) currentAfter = static_cast<int>(i) + 1;
    }
    if (currentAfter != current) ui.setCurrentRow(grid, currentAfter);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function SortStringGrid.");
    return false;
  }
}

}  // namespace vellumar
