// What the factor plot shows: the green and the blue factor of every star of
// the star table against its B - V, the used stars told apart, the averages
// and standard deviations of the used ones, and the colour window.
#pragma once

#include <optional>
#include <vector>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

struct FactorPoint {
  int row = 0;       // table row, from 1
  float bv = 0;      // B - V as the table shows it
  float green = 0;   // the star's green factor (red / green)
  float blue = 0;    // the star's blue factor (red / blue)
  bool used = false; // its flag reads "Yes"
};

struct FactorSpread {
  double mean = 0;
  std::optional<double> stdDev;  // sample standard deviation; nothing for one star
};

struct FactorPlotData {
  std::vector<FactorPoint> points;     // one per star row, in table order
  std::optional<FactorSpread> green;   // of the used stars; nothing when none is used
  std::optional<FactorSpread> blue;
  ColourWindow window;                 // the B - V and V - R window of the last run
};

// Reads the star rows of StringGrid1 (flag "Yes" or "No"; a row whose
// numbers do not read is left out). The factors are those the result labels
// average: the table's ratios times the NOMAD constants while the adjustment
// is in force (nomadBtn reads "Turn NOMAD Adj OFF"), the plain ratios while
// it is switched off. Red stays the reference.
FactorPlotData factorPlotData(const CalibrationState& state, const Ui& ui);

}  // namespace vellumar
