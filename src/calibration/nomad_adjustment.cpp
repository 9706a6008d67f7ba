#include "calibration/nomad_adjustment.h"

#include "calibration/shown_numbers.h"
#include "core/checked_arithmetic.h"

namespace vellumar {

bool applyNomadAdjustment(CalibrationState& state, Ui& ui, bool turnOn) {
  try {
    // Both multipliers first, so that a zero constant stops before anything
    // has changed.
    float greenMultiplier = state.greenNomadFactor;
    float blueMultiplier = state.blueNomadFactor;
    if (!turnOn) {
      greenMultiplier = checked::quotient(1.0f, greenMultiplier);
      blueMultiplier = checked::quotient(1.0f, blueMultiplier);
    }
    state.colorFactors[greenIndex] *= greenMultiplier;
    state.colorFactors[blueIndex] *= blueMultiplier;
    ui.setText(Control::gFact, twoDecimalsTrimmed(state.colorFactors[greenIndex]));
    ui.setText(Control::bFact, twoDecimalsTrimmed(state.colorFactors[blueIndex]));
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

bool toggleNomadAdjustment(CalibrationState& state, Ui& ui) {
  const bool turnOn = ui.text(Control::nomadBtn) != nomadInForceCaption;
  if (!applyNomadAdjustment(state, ui, turnOn)) return false;
  ui.setText(Control::nomadBtn, turnOn ? nomadInForceCaption : nomadSwitchedOffCaption);
  return true;
}

bool restoreNomadAdjustment(CalibrationState& state, Ui& ui) {
  if (ui.text(Control::nomadBtn) != nomadSwitchedOffCaption) return true;
  if (!applyNomadAdjustment(state, ui, true)) return false;
  ui.setText(Control::nomadBtn, nomadInForceCaption);
  return true;
}

}  // namespace vellumar
