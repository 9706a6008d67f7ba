// The user's work on a result: toggling a star's use flag, sorting the star
// table, and making another channel the reference.
#pragma once

#include "core/state/measurements.h"
#include "core/state/results.h"
#include "core/ui.h"

namespace vellumar {

// toggleStarOrSortColumn (a double-click on the star table StringGrid1): at
// (column, row), both from 0, row 0 being the column titles. First brings a
// switched-off NOMAD adjustment back into force (restoreNomadAdjustment, on
// every double-click, also one that only sorts) and lets window messages run.
// Then:
// - column 0 of a star row: a flag that is empty or blank (the rows of a
//   cleared table hold no star) is left alone; otherwise "Yes" becomes "No"
//   and anything else "Yes", window messages run, the factors are recomputed
//   (computeCalibration) and the count shown (showStarsUsed, which also
//   enables "Remove Outliers" only while more than one star is used);
// - columns 1 to 8, any row, the title row included: the table is sorted by
//   that column (SortStringGrid);
// - anything else (column 0 of the title row, outside the table): nothing.
//   Returns: that of the recomputation or the sort; true otherwise.
//   Fails:   an error escaping these steps is shown with its own text,
//            false.
bool toggleStarOrSortColumn(Results& results, const Measurements& measurements, Ui& ui, int column, int row);

// rescaleLabel: target's caption := (number target shows) / (number base
// shows), two decimals in at least 8 characters, blanks removed. A caption
// that shows no number reads as 0.
//   Fails: raises OperationError ("Floating point division by zero", or
//          "Invalid floating point operation" when both are 0) when the base
//          shows 0 or no number, before any caption changes.
void rescaleLabel(Ui& ui, Control base, Control target);

// makeRedReference, makeGreenReference, makeBlueReference (a double-click on
// rFact, on gFact, gRMS or gStdDev, on bFact, bRMS or bStdDev): make red,
// green or blue the reference channel.
//   Reads:  the numbers rFact, gFact, bFact, gRMS, bRMS show.
//   Writes: nothing when the reference label already shows exactly "1.00".
//           Otherwise every other factor label and both RMS labels are
//           divided by the reference's number (rescaleLabel; rFact rescales
//           bFact, gFact, gRMS, bRMS; gFact rescales rFact, bFact, gRMS,
//           bRMS; bFact rescales rFact, gFact, gRMS, bRMS, in these orders)
//           and the reference becomes "1.00". The results (colorFactors), the
//           StdDev labels and the star table are not touched, so a later
//           recomputation shows red-referenced factors again.
//   Fails:  a reference showing 0 or no number changes nothing: the error's
//           text is shown, false.
bool makeRedReference(Ui& ui);
bool makeGreenReference(Ui& ui);
bool makeBlueReference(Ui& ui);

}  // namespace vellumar
