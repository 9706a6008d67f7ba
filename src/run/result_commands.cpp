#include "run/result_commands.h"

#include "run/calibrated_channels.h"

namespace vellumar {

void showResultCommands(Ui& ui) {
  ui.setEnabled(Control::SaveCalibratedImages1, shownFactors(ui).has_value());
  std::string flag = ui.rowCount(Control::StringGrid1) > 1 ? ui.cell(Control::StringGrid1, 0, 1) : "";
  bool stars = flag == "Yes" || flag == "No";
  for (Control c : {Control::SaveStarTable1, Control::FactorPlot1, Control::StarMap1}) ui.setEnabled(c, stars);
}

}  // namespace vellumar
