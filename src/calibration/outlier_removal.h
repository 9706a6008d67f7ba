// "Remove Outliers": flags the stars whose green or blue factor lies outside
// one standard deviation of the current average, and recomputes.
#pragma once

#include "core/state/measurements.h"
#include "core/state/results.h"
#include "core/ui.h"

namespace vellumar {

// flagChannelOutliers: flags the outliers of one channel (greenIndex or
// blueIndex) in column 0 of the star table.
//   Reads:  colorFactors[channel] and stdDevs[channel] as the last
//           computation left them; nomadBtn; greenNomadFactor,
//           blueNomadFactor; the channel's column of every row.
//   Writes: "No" into every row, whatever its flag, whose factor lies
//           outside mean - sd .. mean + sd (a factor on a bound keeps its
//           flag; no flag becomes "Yes"). While the NOMAD adjustment is in
//           force (nomadBtn reads "Turn NOMAD Adj OFF") colorFactors[channel]
//           is first divided by its constant, in the results too, so that the
//           unadjusted average meets the unadjusted factors of the table.
//   Fails:  a cell holding no number, a zero constant in force, a channel
//           other than green or blue: its text with "... in function
//           removeOutLiners", false; the rows flagged so far stay flagged.
bool flagChannelOutliers(Results& results, Ui& ui, int channel);

// removeOutliers: the "Remove Outliers" button. Brings a switched-off NOMAD
// adjustment back (restoreNomadAdjustment), flags the blue and then the
// green outliers (both against the previous computation's statistics),
// recomputes red, green and blue into rFact, gFact, bFact and
// starsUsedCount, and shows the count (showStarsUsed: Button7 stays enabled
// while more than one star is used).
//   Fails: a raised error: its text with "... in procedure Button7Click.",
//          false.
bool removeOutliers(Results& results, const Measurements& measurements, Ui& ui);

}  // namespace vellumar
