#include "run/result_commands.h"

#include "core/calibration_state.h"
#include "core/star_table_row.h"
#include "run/calibrated_channels.h"

namespace vellumar {

bool resultImagesChosen(const Results& results, const Ui& ui) {
  return !results.resultFileSet.empty() && results.resultFileSet == fileSetKey(ui);
}

void showResultCommands(const Results& results, Ui& ui) {
  ui.setEnabled(Control::SaveCalibratedImages1,
                shownFactors(ui).has_value() && resultImagesChosen(results, ui));
  bool stars = isStarRow(ui, 1);
  for (Control c : {Control::SaveStarTable1, Control::FactorPlot1, Control::StarMap1}) ui.setEnabled(c, stars);
}

}  // namespace vellumar
