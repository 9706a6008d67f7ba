// The question on an image chosen without a usable plate solution: solve
// its plate here with astrometry.net? A yes is noted in the state
// (PlateSolving::asked); the front end then solves (run/plate_solving).
#pragma once

#include "core/state/chosen_images.h"
#include "core/state/plate_solving.h"
#include "core/ui.h"

namespace vellumar {

// askToSolvePlate: the image of `slot`, just found without a usable plate
// solution: the WCS (or Sum) File with pixels whose plate solution was
// refused (wcsIndex), or a colour image (NAXIS3 = 3) chosen in the Red
// field, carrying none (redIndex; the caller asks only while no WCS File is
// chosen).
//   Asks: "The WCS File "PATH" has no usable plate solution (REASON).\nSolve
//   its plate here with astrometry.net?" ("The Sum File ..." by Label28;
//   "The Red image ..." for redIndex), REASON "its header holds no plate
//   solution" or "its plate solution keywords cannot be used".
//   Writes on yes: solving.asked := that image (its path, layout and
//   header) for wcsIndex, the colour images (an empty path) for redIndex;
//   on no, nothing.
// Reads imageInfo, imageLayouts and fitsHeaders of the slot. Never fails.
void askToSolvePlate(PlateSolving& solving, const ChosenImages& images, Ui& ui, int slot);

}  // namespace vellumar
