#include "run/manual_calculator.h"

#include <cmath>

#include "core/checked_arithmetic.h"
#include "core/errors.h"
#include "core/number_text.h"

namespace vellumar {

namespace {

constexpr Control grid = Control::StringGrid2;

float cellValue(Ui& ui, int column, int row) {
  std::optional<double> value = parseDecimal(trimBlanks(ui.cell(grid, column, row)));
  return value ? static_cast<float>(*value) : 0.0f;
}

// red / other. Beyond the zero divisor, a quotient that is no finite number
// is an overflow: a cell beyond the float range reads as an infinity, so
// even infinity / infinity comes from numbers too large to hold.
float factor(float red, float other) {
  float quotient = checked::quotient(red, other);
  if (!std::isfinite(quotient)) throw OperationError(checked::overflowText);
  return quotient;
}

std::string factorText(float value) { return formatFixed(value, 4, 3); }

}  // namespace

bool xcomputeGrid(Ui& ui) {
  try {
    int rows = ui.rowCount(grid);
    int n = 0;
    for (int r = 1; r < rows; ++r)
      if (!ui.cell(grid, 0, r).empty()) ++n;
    float greenSum = 0.0f;
    float blueSum = 0.0f;
    for (int r = 1; r <= n; ++r) {
      float red = cellValue(ui, 0, r);
      float green = cellValue(ui, 1, r);
      float blue = cellValue(ui, 2, r);
      float greenFactor = factor(red, green);
      greenSum += greenFactor;
      ui.setCell(grid, 3, r, factorText(greenFactor));
      float blueFactor = factor(red, blue);
      blueSum += blueFactor;
      ui.setCell(grid, 4, r, factorText(blueFactor));
    }
    if (n > 0) {
      ui.setText(Control::Form6_Label1, factorText(greenSum / static_cast<float>(n)));
      ui.setText(Control::Form6_Label2, factorText(blueSum / static_cast<float>(n)));
    }
    ui.clearSelection(grid);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function xcomputeGrid.");
    return false;
  }
}

void clearManualGrid(Ui& ui) {
  int rows = ui.rowCount(grid);
  int columns = ui.columnCount(grid);
  for (int r = 1; r < rows; ++r)
    for (int c = 0; c < columns; ++c) ui.setCell(grid, c, r, "");
  ui.clearSelection(grid);
  ui.setText(Control::Form6_Label1, "");
  ui.setText(Control::Form6_Label2, "");
}

void setupManualGrid(Ui& ui) {
  const char* titles[] = {" Red", " Green", " Blue", " Green_F", "  Blue_F"};
  for (int c = 0; c < 5; ++c) ui.setCell(grid, c, 0, titles[c]);
  ui.clearSelection(grid);
  ui.setText(Control::Form6_Label1, "");
  ui.setText(Control::Form6_Label2, "");
  ui.processMessages();
}

}  // namespace vellumar
