// Colour factors and their statistics from the star table.
//
// The star table (StringGrid1) holds one row per measured star: column 0 the
// use flag "Yes" or "No", column 1 the red factor "1.000", columns 2 and 3 the
// star's red/green and red/blue flux ratios, column 5 its B - V index. Only
// rows flagged exactly "Yes" (case-sensitive) count. The arithmetic is in
// 32-bit floats, sums included. Shown numbers have two decimals,
// right-aligned in at least 4 characters ("1.05", "12.30") unless trimmed.
#pragma once

#include <string>
#include <vector>

#include "core/state/measurements.h"
#include "core/state/menu_settings.h"
#include "core/state/results.h"
#include "core/ui.h"

namespace vellumar {

// computeGridCol: the factor and statistics of one channel (redIndex,
// greenIndex or blueIndex; its table column has the same number) from the
// rows that count: "Yes" with a non-empty cell in the channel's column.
//   Reads:  the star table; greenNomadFactor, blueNomadFactor.
//   Writes: colorFactors[channel] := the average of the counted values, for
//           green and blue times its NOMAD constant; starsUsedCount := the
//           count. For green and blue also: greenRatios / blueRatios
//           (resized to RowCount - 1) := the counted values, unadjusted, in
//           row order; gRMS / bRMS := the RMS of the adjusted values, two
//           decimals trimmed; gStdDev / bStdDev cleared, and with at least
//           two counted rows stdDevs[channel] := the sample standard
//           deviation of the unadjusted values, shown there trimmed.
//           factorText := the factor with two decimals (not trimmed).
//   Fails:  no counted row (0 / 0), a cell holding no number, a channel
//           outside 1..3 or any raised error: its text with "... in
//           function computeGridCol", false; factorText and the labels stay,
//           colorFactors[channel] is 0 and starsUsedCount the count so far.
bool computeGridCol(Results& results, Ui& ui, int channel, std::string& factorText);

// computerResultCol: starsUsedCount := the number of rows flagged "Yes"
// whose B - V cell (column 5) is not empty; true. Fails: "... in function
// computerResultCol" after the error's text, starsUsedCount unchanged,
// false.
bool computerResultCol(Results& results, Ui& ui);

// computeCalibration: the full recomputation from the star table:
// computeGridCol for red, green and blue, their texts into rFact, gFact and
// bFact (empty for a channel that failed), then computerResultCol. Does not
// write starsUsed. Recomputing an unchanged table gives the same results.
//   Returns: true, the steps reporting their own failures.
//   Fails:   an error escaping the steps: "... in function
//            computeCalibration" after its text, false.
bool computeCalibration(Results& results, Ui& ui);

// sampleStdDev: the sample standard deviation (divisor n - 1) of
// values[first..last], indices from 0 and inclusive, in 32-bit floats.
//   Fails: raises std::out_of_range for an empty range or one outside the
//          array, OperationError ("Invalid floating point operation") for a
//          single value.
float sampleStdDev(const std::vector<float>& values, int first, int last);

// showMethodName: Label33 := the name of the method in force, from
// calibrationMethod and, for Classic, PhotometricMethod: "Vellumar Classic",
// "Star Centers Only", "SExtractor" or "SExtractor Relaxed". With no method
// chosen (0, or a stored number that names none) the run measures with
// Classic, and Classic's name is shown. True.
bool showMethodName(const MenuSettings& settings, Ui& ui);

// starsUsedCaption: the starsUsed caption, "<starsUsedCount> star(s) used."
// ("23 star(s) used."), or "<count> star(s) used, <saturatedStarCount>
// saturated." when the last fill left stars out because their light is
// clipped.
std::string starsUsedCaption(const Measurements& measurements, const Results& results);

// showStarsUsed: starsUsed := starsUsedCaption; "Remove Outliers" (Button7)
// enabled exactly when more than one star is used (with none or one there
// is nothing to remove).
void showStarsUsed(const Measurements& measurements, const Results& results, Ui& ui);

}  // namespace vellumar
