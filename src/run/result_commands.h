// The commands that use a finished calibration: File -> "Save Calibrated
// Images…" and "Save Star Table…", ViewFiles -> "Factor Plot" and "Star Map".
#pragma once

#include "core/state/results.h"
#include "core/ui.h"

namespace vellumar {

// Enables SaveCalibratedImages1 exactly when rFact, gFact and bFact show
// factors found for the images chosen now (resultImagesChosen), and
// SaveStarTable1, FactorPlot1 and StarMap1 exactly when the star table holds
// star rows. The front ends call it after every command.
void showResultCommands(const Results& results, Ui& ui);

// resultImagesChosen: whether the factors on screen were found for the
// images chosen now (resultFileSet equals fileSetKey); false while none are
// shown.
bool resultImagesChosen(const Results& results, const Ui& ui);

}  // namespace vellumar
