// What the factor plot shows: the green and the blue factor of every star of
// the star table against its B - V, the used stars told apart, the averages
// and standard deviations of the result, the colour window, and the result
// line its picture carries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/state/catalogue_stars.h"
#include "core/state/results.h"
#include "core/ui.h"

namespace vellumar {

struct FactorPoint {
  int row = 0;        // table row, from 1
  double bv = 0;      // the star's B - V
  double green = 0;   // its green factor (red / green), full precision
  double blue = 0;    // its blue factor (red / blue)
  bool used = false;  // its flag reads "Yes"
};

struct FactorSpread {
  double mean = 0;
  std::optional<double> stdDev;  // nothing while the result shows none (one star)
};

struct FactorPlotData {
  std::vector<FactorPoint> points;     // one per star row, in table order
  std::optional<FactorSpread> green;   // the result; nothing when no star is used
  std::optional<FactorSpread> blue;
  ColourWindow window;                 // the B - V and V - R window of the last run
  // "R 1.00   G 1.07 ± 0.05   B 1.20 ± 0.06   23 of 30 stars   Vellumar
  // Classic   NOMAD, adjustment on": the factors and standard deviations as
  // the result labels show them, the stars used of the table's, the method
  // (Label33) and the catalogue, with the state of the NOMAD adjustment for
  // NOMAD's stars ("Gaia DR3" alone for Gaia's); "No result yet." before any.
  std::string resultLine;
};

// Reads the star rows of StringGrid1 (flag "Yes" or "No"). Each star is
// placed at its catalogue B - V and its ratios as the fill measured them
// (measuredRatios, traced to the row through its cells); a row traced to no
// measured star takes the two-decimal numbers of its cells, and a row whose
// numbers do not read is left out. The factors are the ratios times the
// NOMAD constants while the adjustment is in force (nomadBtn reads "Turn
// NOMAD Adj OFF"), the plain ratios while it is switched off; red stays the
// reference. The averages are the result's (colorFactors), the spreads its
// standard deviations (stdDevs, of the unadjusted factors) scaled alike,
// present while the StdDev labels show one: the band "Remove Outliers"
// keeps. Never fails.
FactorPlotData factorPlotData(const CatalogueStars& catalogue, const Results& results, const Ui& ui);

}  // namespace vellumar
