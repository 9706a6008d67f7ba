// The manual colour calculator (Form6): factors from fluxes the user typed
// into its table StringGrid2 (columns 0..2 red, green, blue; 3 and 4 receive
// the green and blue factors). It reads and writes nothing of the state.
#pragma once

#include "core/ui.h"

namespace vellumar {

// "Compute Grid". n is the number of rows (1 to the last) whose red cell is
// not empty; the first n rows are computed, each: green factor = red / green
// and blue factor = red / blue in 32-bit floats, written with 3 decimals in a
// field of at least 4 characters, and added to 32-bit running sums. Empty or
// unreadable cells count as 0. With n > 0 the averages go to Label1 and
// Label2 in the same format. A zero green or blue value ends the computation
// at that row with the error's text and "... in function xcomputeGrid.";
// cells already written stay, the averages are not updated, and the result
// is false.
bool xcomputeGrid(Ui& ui);

// "Clear Grid": empties every cell of rows 1 to the last, leaves no cell
// selected, empties both result labels.
void clearManualGrid(Ui& ui);

// Writes the calculator's column titles, selects no cell, empties the result
// labels and lets window messages run once (the window's creation).
void setupManualGrid(Ui& ui);

}  // namespace vellumar
