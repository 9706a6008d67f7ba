// Colour factors and their statistics from the star table.
//
// The star table (StringGrid1) holds one row per measured star: column 0 the
// use flag "Yes" or "No", column 1 the red factor "1.000", columns 2 and 3 the
// star's red/green and red/blue flux ratios, column 5 its B - V index. Only
// rows flagged exactly "Yes" (case-sensitive) take part. All arithmetic is in
// 32-bit floats, sums included. Numbers are shown with two decimals
// right-aligned in at least 4 characters ("1.05", "12.30").
#pragma once

#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// Recomputes one channel (redIndex, greenIndex or blueIndex; its table column
// has the same number) from the rows that count: "Yes" with a non-empty cell
// in the channel's column.
// Writes colorFactors[channel] = the average of the counted values, times
// greenNomadFactor (green) or blueNomadFactor (blue), the red average never
// adjusted; starsUsedCount = the count. For green and blue also: the counted
// values, unadjusted and in row order, into the first starsUsedCount entries
// of greenRatios / blueRatios (resized to RowCount - 1); the RMS of the
// adjusted values, two decimals trimmed, into gRMS / bRMS; the StdDev label
// gStdDev / bStdDev cleared and, with at least two counted rows, stdDevs
// [channel] = the sample standard deviation of the unadjusted values and the
// label its two-decimal text, trimmed.
// Sets factorText to the factor with two decimals (not trimmed) and returns
// true. When no row counts (0 / 0), a cell holds no number or any other error
// is raised: shows the error's text followed by "... in function
// computeGridCol", leaves factorText, the RMS and StdDev labels as they were
// (colorFactors[channel] 0, starsUsedCount the count so far) and returns false.
bool computeGridCol(CalibrationState& state, Ui& ui, int channel, std::string& factorText);

// starsUsedCount := the number of rows flagged "Yes" whose B - V cell (column
// 5) is not empty; true. On a raised error shows its text followed by "... in
// function computerResultCol", leaves starsUsedCount and returns false.
bool computerResultCol(CalibrationState& state, Ui& ui);

// The full recomputation from the star table: computeGridCol for red, green
// and blue with their texts into rFact, gFact and bFact (an empty caption for
// a channel that failed), then computerResultCol, whose result is not used.
// True; false only after an error escaping those steps, shown with "... in
// function computeCalibration" after its text. Recomputing an unchanged table
// gives the same results. Does not write starsUsed.
bool computeCalibration(CalibrationState& state, Ui& ui);

// Sample standard deviation (divisor n - 1) of values[first..last], both
// indices inclusive and from 0, in 32-bit floats. Raises std::out_of_range
// when the range is empty or outside the array, and OperationError ("Invalid
// floating point operation") for a single value.
float sampleStdDev(const std::vector<float>& values, int first, int last);

// Label33 := the name of the method in force (calibrationMethod, and for
// Classic PhotometricMethod): "Vellumar Classic", "Star Centers Only",
// "SExtractor" or "SExtractor Relaxed". With no method chosen the caption
// stays. True.
bool showMethodName(const CalibrationState& state, Ui& ui);

// The starsUsed caption: "<starsUsedCount> star(s) used." ("23 star(s)
// used."), or "<count> star(s) used, <saturatedStarCount> saturated." when
// the last fill left stars out because their light is clipped.
std::string starsUsedCaption(const CalibrationState& state);

// Writes starsUsedCaption into starsUsed and enables "Remove Outliers"
// (Button7) exactly when more than one star is used: with none or one
// there is nothing to remove.
void showStarsUsed(CalibrationState& state, Ui& ui);

}  // namespace vellumar
