#include "calibration/colour_factors.h"

#include <cmath>
#include <stdexcept>

#include "calibration/shown_numbers.h"
#include "core/checked_arithmetic.h"
#include "core/errors.h"

namespace vellumar {

namespace {

constexpr Control starTable = Control::StringGrid1;
constexpr int flagColumn = 0;
constexpr int colourIndexColumn = 5;

}  // namespace

bool computeGridCol(Results& results, Ui& ui, int channel, std::string& factorText) {
  try {
    if (channel < redIndex || channel > blueIndex) {
      throw OperationError("Channel " + std::to_string(channel) + " is not red, green or blue");
    }
    const bool green = channel == greenIndex;
    std::vector<float>* ratios = green                  ? &results.greenRatios
                                 : channel == blueIndex ? &results.blueRatios
                                                        : nullptr;
    const float nomadFactor = green                  ? results.greenNomadFactor
                              : channel == blueIndex ? results.blueNomadFactor
                                                     : 1.0f;
    const Control rmsLabel = green ? Control::gRMS : Control::bRMS;
    const Control stdDevLabel = green ? Control::gStdDev : Control::bStdDev;

    results.colorFactors[channel] = 0.0f;
    const int rows = ui.rowCount(starTable);
    if (ratios) ratios->resize(rows > 1 ? static_cast<size_t>(rows - 1) : 0);

    int count = 0;
    float sum = 0.0f;
    float sumOfSquares = 0.0f;
    for (int row = 1; row < rows; ++row) {
      if (ui.cell(starTable, flagColumn, row) != "Yes") continue;
      const std::string text = ui.cell(starTable, channel, row);
      if (text.empty()) continue;
      const float value = starTableNumber(text);
      if (ratios) {
        const float adjusted = value * nomadFactor;
        sumOfSquares += adjusted * adjusted;
      }
      sum += value;
      ++count;
      if (ratios) (*ratios)[count - 1] = value;
    }
    results.starsUsedCount = count;

    results.colorFactors[channel] = checked::quotient(sum, static_cast<float>(count));
    // The per-star factors are unadjusted; the shown average carries the
    // NOMAD constant (the switch takes it off again when the user asks).
    if (ratios) results.colorFactors[channel] *= nomadFactor;

    if (ratios) {
      const float rms = std::sqrt(checked::quotient(sumOfSquares, static_cast<float>(count)));
      ui.setText(rmsLabel, twoDecimalsTrimmed(rms));
    }
    factorText = twoDecimals(results.colorFactors[channel]);
    if (ratios) {
      ui.setText(stdDevLabel, "");
      if (count > 1) {
        results.stdDevs[channel] = sampleStdDev(*ratios, 0, count - 1);
        ui.setText(stdDevLabel, twoDecimalsTrimmed(results.stdDevs[channel]));
      }
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function computeGridCol");
    return false;
  }
}

bool computerResultCol(Results& results, Ui& ui) {
  try {
    int count = 0;
    const int rows = ui.rowCount(starTable);
    for (int row = 1; row < rows; ++row) {
      if (ui.cell(starTable, flagColumn, row) == "Yes" &&
          !ui.cell(starTable, colourIndexColumn, row).empty()) {
        ++count;
      }
    }
    results.starsUsedCount = count;
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function computerResultCol");
    return false;
  }
}

bool computeCalibration(Results& results, Ui& ui) {
  try {
    const std::pair<int, Control> channels[] = {
        {redIndex, Control::rFact}, {greenIndex, Control::gFact}, {blueIndex, Control::bFact}};
    for (const auto& [channel, label] : channels) {
      std::string factorText;
      computeGridCol(results, ui, channel, factorText);
      ui.setText(label, factorText);
    }
    computerResultCol(results, ui);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function computeCalibration");
    return false;
  }
}

float sampleStdDev(const std::vector<float>& values, int first, int last) {
  if (first < 0 || last < first || static_cast<size_t>(last) >= values.size()) {
    throw std::out_of_range("Standard deviation of entries " + std::to_string(first) + " to " +
                            std::to_string(last) + " of " + std::to_string(values.size()) + " values");
  }
  const int n = last - first + 1;
  float sum = 0.0f;
  for (int i = first; i <= last; ++i) sum += values[i];
  const float mean = sum / static_cast<float>(n);
  float squares = 0.0f;
  for (int i = first; i <= last; ++i) {
    const float deviation = values[i] - mean;
    squares += deviation * deviation;
  }
  return std::sqrt(checked::quotient(squares, static_cast<float>(n - 1)));
}

bool showMethodName(const MenuSettings& settings, Ui& ui) {
  switch (settings.calibrationMethod) {
    case 2: ui.setText(Control::Label33, "SExtractor"); break;
    case 3: ui.setText(Control::Label33, "SExtractor Relaxed"); break;
    // 1, and no method chosen (0, or an unknown stored number): the run
    // measured with Classic, whose menu item stays checked.
    default:
      ui.setText(Control::Label33,
                 settings.PhotometricMethod == starCentersOnly ? "Star Centers Only" : "Vellumar Classic");
      break;
  }
  return true;
}

std::string starsUsedCaption(const Measurements& measurements, const Results& results) {
  std::string caption = std::to_string(results.starsUsedCount) + " star(s) used";
  if (measurements.saturatedStarCount > 0)
    caption += ", " + std::to_string(measurements.saturatedStarCount) + " saturated";
  return caption + ".";
}

void showStarsUsed(const Measurements& measurements, const Results& results, Ui& ui) {
  ui.setText(Control::starsUsed, starsUsedCaption(measurements, results));
  ui.setEnabled(Control::Button7, results.starsUsedCount > 1);
}

}  // namespace vellumar
