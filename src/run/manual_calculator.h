// The manual colour calculator (Form6): factors from fluxes the user typed
// into its table StringGrid2 (columns 0..2 red, green, blue; 3 and 4 receive
// the green and blue factors). It reads and writes nothing of the state.
#pragma once

#include "core/ui.h"

namespace vellumar {

// xcomputeGrid ("Compute Grid"): the rows 1..n of StringGrid2, n being the
// count of rows (1 to the last) whose red cell is not empty. Reads each row's
// red, green and blue cells (empty or unreadable cells count as 0); writes
// red / green and red / blue, 32-bit floats with 3 decimals in at least 4
// characters, into columns 3 and 4; with n > 0 the averages of the 32-bit
// running sums into Form6_Label1 and Form6_Label2 in the same format; then
// no cell is selected.
// Fails: a zero green or blue value, or a quotient beyond the float range,
// ends the computation at that row with the error's text
// (core/checked_arithmetic.h) followed by "... in function xcomputeGrid.";
// the cells already written stay, the averages are not updated, and the
// result is false.
bool xcomputeGrid(Ui& ui);

// clearManualGrid ("Clear Grid"): every cell of rows 1 to the last emptied,
// no cell selected, both result labels emptied.
void clearManualGrid(Ui& ui);

// setupManualGrid (the window's creation): the calculator's column titles,
// no cell selected, empty result labels, window messages run once.
void setupManualGrid(Ui& ui);

}  // namespace vellumar
