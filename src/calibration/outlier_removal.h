// "Remove Outliers": flags the stars whose green or blue factor lies outside
// one standard deviation of the current average, and recomputes.
#pragma once

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// Flags the outliers of one channel (greenIndex or blueIndex) in column 0 of
// the star table. The band is colorFactors[channel] +- stdDevs[channel] as
// the last computation left them; while the NOMAD adjustment is in force
// (nomadBtn "Turn NOMAD Adj OFF") colorFactors[channel] is first divided by
// its constant, in the state too, so that the unadjusted average meets the
// unadjusted per-star factors of the table. Every row, whatever its flag,
// whose factor v has v < mean - sd or v > mean + sd becomes "No"; a factor on
// a bound keeps its flag, and no flag is set back to "Yes".
// True; on an error (a cell holding no number, a zero constant in force)
// shows its text followed by "... in function removeOutLiners" and returns
// false, the rows flagged so far staying flagged.
bool removeOutLiners(CalibrationState& state, Ui& ui, int channel);

// The "Remove Outliers" button: brings a switched-off NOMAD adjustment back,
// flags the blue and then the green outliers (both against the statistics of
// the previous computation), recomputes red, green and blue into rFact, gFact
// and bFact and the star count, and shows the count (showStarsUsed: the
// button stays enabled while more than one star is used). True; on a raised
// error shows its text
// followed by "... in procedure Button7Click." and returns false.
bool Button7Click(CalibrationState& state, Ui& ui);

}  // namespace vellumar
