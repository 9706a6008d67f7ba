#include "calibration/nomad_adjustment.h"

#include "calibration/shown_numbers.h"
#include "core/checked_arithmetic.h"
#include "core/constants.h"

namespace vellumar {

bool applyNomadAdjustment(Results& results, Ui& ui, bool turnOn) {
  try {
    // Both multipliers first, so that a zero constant stops before anything
    // has changed.
    float greenMultiplier = results.greenNomadFactor;
    float blueMultiplier = results.blueNomadFactor;
    if (!turnOn) {
      greenMultiplier = checked::quotient(1.0f, greenMultiplier);
      blueMultiplier = checked::quotient(1.0f, blueMultiplier);
    }
    results.colorFactors[greenIndex] *= greenMultiplier;
    results.colorFactors[blueIndex] *= blueMultiplier;
    ui.setText(Control::gFact, twoDecimalsTrimmed(results.colorFactors[greenIndex]));
    ui.setText(Control::bFact, twoDecimalsTrimmed(results.colorFactors[blueIndex]));
    const float greenRms = static_cast<float>(shownNumber(ui.text(Control::gRMS))) * greenMultiplier;
    const float blueRms = static_cast<float>(shownNumber(ui.text(Control::bRMS))) * blueMultiplier;
    ui.setText(Control::gRMS, twoDecimals(greenRms));
    ui.setText(Control::bRMS, twoDecimals(blueRms));
    return true;
  } catch (const std::exception& e) {
    ui.showMessage(e.what());
    return false;
  }
}

bool toggleNomadAdjustment(Results& results, Ui& ui) {
  const bool turnOn = ui.text(Control::nomadBtn) != nomadInForceCaption;
  if (!applyNomadAdjustment(results, ui, turnOn)) return false;
  ui.setText(Control::nomadBtn, turnOn ? nomadInForceCaption : nomadSwitchedOffCaption);
  return true;
}

bool restoreNomadAdjustment(Results& results, Ui& ui) {
  if (ui.text(Control::nomadBtn) != nomadSwitchedOffCaption) return true;
  if (!applyNomadAdjustment(results, ui, true)) return false;
  ui.setText(Control::nomadBtn, nomadInForceCaption);
  return true;
}

}  // namespace vellumar
