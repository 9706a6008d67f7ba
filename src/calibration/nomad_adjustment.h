// The NOMAD adjustment switch: the green and blue results shown with or
// without the NOMAD constants (greenNomadFactor, blueNomadFactor).
//
// The switch's state is the caption of nomadBtn: "Turn NOMAD Adj OFF" while
// the adjustment is in force (the button offers to switch it off), "Turn
// NOMAD Adj ON" while it is off. Every factor computation applies the
// constants, so a completed run begins with the adjustment in force.
#pragma once

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

inline constexpr const char* nomadInForceCaption = "Turn NOMAD Adj OFF";
inline constexpr const char* nomadSwitchedOffCaption = "Turn NOMAD Adj ON";

// Scales the green and blue results by the NOMAD constants (turnOn) or by
// their reciprocals (not turnOn): colorFactors[green] and [blue], the captions
// gFact and bFact (two decimals, trimmed) and gRMS and bRMS, which are
// rescaled from the number they show (rounded as shown; an empty caption
// reads as 0) and written with two decimals, not trimmed. rFact, the StdDev
// labels, stdDevs and the star table are left alone. Does not touch nomadBtn.
// A constant of 0 cannot be switched off: the error ("Floating point division
// by zero") is shown in a message box, nothing changes, and the result is
// false.
bool applyNomadAdjustment(CalibrationState& state, Ui& ui, bool turnOn);

// The NOMAD button: switches the adjustment off when nomadBtn reads "Turn
// NOMAD Adj OFF", on otherwise, and flips the caption once the results have
// been rescaled. False, with caption and results unchanged, when a zero
// constant keeps it from switching off.
bool nomadBtnClick(CalibrationState& state, Ui& ui);

// Brings a switched-off adjustment back into force ("Turn NOMAD Adj ON" ->
// applyNomadAdjustment(true), caption "Turn NOMAD Adj OFF") before a
// recomputation, which always applies the constants. Nothing when it is in
// force already. True.
bool restoreNomadAdjustment(CalibrationState& state, Ui& ui);

}  // namespace vellumar
