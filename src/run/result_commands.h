// The commands that use a finished calibration: File -> "Save Calibrated
// Images…" and "Save Star Table…", ViewFiles -> "Factor Plot" and "Star Map".
#pragma once

#include "core/ui.h"

namespace vellumar {

// Enables SaveCalibratedImages1 exactly when rFact, gFact and bFact show
// factors, and SaveStarTable1, FactorPlot1 and StarMap1 exactly when the
// star table holds star rows. The front ends call it after every command.
void showResultCommands(Ui& ui);

}  // namespace vellumar
