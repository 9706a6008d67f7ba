#include "calibration/outlier_removal.h"

#include <string>

#include "calibration/colour_factors.h"
#include "calibration/nomad_adjustment.h"
#include "calibration/shown_numbers.h"
#include "core/checked_arithmetic.h"
#include "core/errors.h"

namespace vellumar {

namespace {

constexpr Control starTable = Control::StringGrid1;
constexpr int flagColumn = 0;

}  // namespace

bool flagChannelOutliers(Results& results, Ui& ui, int channel) {
  try {
    if (channel != greenIndex && channel != blueIndex) {
      throw OperationError("Channel " + std::to_string(channel) + " is not green or blue");
    }
    float& average = results.colorFactors[channel];
    if (ui.text(Control::nomadBtn) == nomadInForceCaption) {
      const float nomadFactor = channel == greenIndex ? results.greenNomadFactor : results.blueNomadFactor;
      average = checked::quotient(1.0f, nomadFactor) * average;
    }
    const float mean = average;
    const float sd = results.stdDevs[channel];
    const int rows = ui.rowCount(starTable);
    for (int row = 1; row < rows; ++row) {
      const float value = starTableNumber(ui.cell(starTable, channel, row));
      if (mean - sd > value) ui.setCell(starTable, flagColumn, row, "No");
      // Written as "not within the upper bound": a band that is not a number
      // flags the star instead of keeping it.
      if (!(mean + sd >= value)) ui.setCell(starTable, flagColumn, row, "No");
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function removeOutLiners");
    return false;
  }
}

bool removeOutliers(Results& results, const Measurements& measurements, Ui& ui) {
  try {
    restoreNomadAdjustment(results, ui);
    flagChannelOutliers(results, ui, blueIndex);
    flagChannelOutliers(results, ui, greenIndex);
    const std::pair<int, Control> channels[] = {
        {redIndex, Control::rFact}, {greenIndex, Control::gFact}, {blueIndex, Control::bFact}};
    for (const auto& [channel, label] : channels) {
      std::string factorText;
      computeGridCol(results, ui, channel, factorText);
      ui.setText(label, factorText);
    }
    computerResultCol(results, ui);
    showStarsUsed(measurements, results, ui);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in procedure Button7Click.");
    return false;
  }
}

}  // namespace vellumar
