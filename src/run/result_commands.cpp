#include "run/result_commands.h"

#include "core/star_table_row.h"
#include "run/calibrated_channels.h"

namespace vellumar {

bool resultImagesChosen(const CalibrationState& state, const Ui& ui) {
  return !state.results.resultFileSet.empty() && state.results.resultFileSet == fileSetKey(ui);
}

void showResultCommands(const CalibrationState& state, Ui& ui) {
  ui.setEnabled(Control::SaveCalibratedImages1, shownFactors(ui).has_value() && resultImagesChosen(state, ui));
  bool stars = isStarRow(ui, 1);
  for (Control c : {Control::SaveStarTable1, Control::FactorPlot1, Control::StarMap1}) ui.setEnabled(c, stars);
}

}  // namespace vellumar
