#include "calibration/star_table_interaction.h"

#include <array>
#include <string>

#include "calibration/colour_factors.h"
#include "calibration/nomad_adjustment.h"
#include "calibration/shown_numbers.h"
#include "calibration/star_table_sort.h"
#include "core/checked_arithmetic.h"
#include "core/number_text.h"

namespace vellumar {

namespace {

constexpr Control starTable = Control::StringGrid1;

bool makeReference(Ui& ui, Control reference, const std::array<Control, 4>& rescaled) {
  try {
    if (ui.text(reference) == "1.00") return true;
    for (Control target : rescaled) rescaleLabel(ui, reference, target);
    ui.setText(reference, "1.00");
    return true;
  } catch (const std::exception& e) {
    ui.showMessage(e.what());
    return false;
  }
}

}  // namespace

bool toggleStarOrSortColumn(Results& results, const Measurements& measurements, Ui& ui, int column, int row) {
  try {
    restoreNomadAdjustment(results, ui);
    ui.processMessages();
    if (column == 0 && row != 0) {
      if (row < 0 || row >= ui.rowCount(starTable)) return true;
      const std::string flag = ui.cell(starTable, 0, row);
      if (trimBlanks(flag).empty()) return true;
      ui.setCell(starTable, 0, row, flag != "Yes" ? "Yes" : "No");
      ui.processMessages();
      const bool computed = computeCalibration(results, ui);
      // The count shown must match the factors just recomputed.
      showStarsUsed(measurements, results, ui);
      return computed;
    }
    if (column >= 1 && column <= 8) return SortStringGrid(ui, starTable, column);
    return true;
  } catch (const std::exception& e) {
    // Whatever escapes the steps above (they report their own errors) goes
    // to a plain message box, and the program goes on.
    ui.showMessage(e.what());
    return false;
  }
}

void rescaleLabel(Ui& ui, Control base, Control target) {
  const double divisor = shownNumber(ui.text(base));
  const double value = shownNumber(ui.text(target));
  ui.setText(target, std::string(trimBlanks(formatFixed(checked::quotient(value, divisor), 8, 2))));
}

bool makeRedReference(Ui& ui) {
  return makeReference(ui, Control::rFact, {Control::bFact, Control::gFact, Control::gRMS, Control::bRMS});
}

bool makeGreenReference(Ui& ui) {
  return makeReference(ui, Control::gFact, {Control::rFact, Control::bFact, Control::gRMS, Control::bRMS});
}

bool makeBlueReference(Ui& ui) {
  return makeReference(ui, Control::bFact, {Control::rFact, Control::gFact, Control::gRMS, Control::bRMS});
}

}  // namespace vellumar
