// The NOMAD adjustment switch: the green and blue results shown with or
// without the NOMAD constants (greenNomadFactor, blueNomadFactor).
//
// The switch's state is the caption of nomadBtn: "Turn NOMAD Adj OFF" while
// the adjustment is in force (the button offers to switch it off), "Turn
// NOMAD Adj ON" while it is off. Every factor computation applies the
// constants, so a completed run begins with the adjustment in force.
#pragma once

#include "core/state/results.h"
#include "core/ui.h"

namespace vellumar {

inline constexpr const char* nomadInForceCaption = "Turn NOMAD Adj OFF";
inline constexpr const char* nomadSwitchedOffCaption = "Turn NOMAD Adj ON";

// applyNomadAdjustment: scales the green and blue results by the NOMAD
// constants (turnOn) or by their reciprocals (not turnOn).
//   Reads:  greenNomadFactor, blueNomadFactor; the numbers gRMS and bRMS
//           show (as rounded there; an empty caption reads as 0).
//   Writes: colorFactors[greenIndex], [blueIndex]; gFact, bFact (two
//           decimals, trimmed); gRMS, bRMS (two decimals, not trimmed).
//           rFact, the StdDev labels, stdDevs, the star table and nomadBtn
//           are left alone.
//   Fails:  a constant of 0 cannot be switched off: "Floating point division
//           by zero" is shown, nothing changes, false.
bool applyNomadAdjustment(Results& results, Ui& ui, bool turnOn);

// toggleNomadAdjustment (the NOMAD button nomadBtn): switches the adjustment
// off when nomadBtn reads "Turn NOMAD Adj OFF", on otherwise
// (applyNomadAdjustment), then flips the caption. Fails as
// applyNomadAdjustment, the caption unchanged.
bool toggleNomadAdjustment(Results& results, Ui& ui);

// restoreNomadAdjustment: brings a switched-off adjustment back into force
// before a recomputation, which always applies the constants: "Turn NOMAD
// Adj ON" -> applyNomadAdjustment(true), caption "Turn NOMAD Adj OFF".
// Nothing when it is in force already. True; false as applyNomadAdjustment.
bool restoreNomadAdjustment(Results& results, Ui& ui);

}  // namespace vellumar
