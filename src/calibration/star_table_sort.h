// Sorting a string grid's rows by one column, in the order the star table's
// texts are meant to be read.
#pragma once

#include <string>
#include <string_view>

#include "core/ui.h"

namespace vellumar {

// starTableCollationKey: the key the sort compares texts by, byte by byte:
// the text with ASCII letters lower-cased, and, for a negative decimal
// number (blanks, "-", digits, optionally "." and digits, blanks), each digit
// replaced by its nines' complement. So letter case never decides;
// negatives come before non-negatives; numbers of one form (the same count
// of integer digits and of decimals, as every star-table column writes
// them) are in order of value; texts of different forms stay in text order
// ("10.20" before "9.50").
std::string starTableCollationKey(std::string_view text);
// collatesBefore: a's key is less than b's; a strict weak order for any
// texts.
bool collatesBefore(std::string_view a, std::string_view b);

// SortStringGrid: sorts rows 1 to RowCount - 1 of the grid in ascending
// order of the column's text (collatesBefore); rows whose cells in that
// column collate equal are ordered by their cells from column 0 on, the
// flag first. Whole rows move, so flags travel with their stars and every
// cell text survives unchanged; sorting a sorted table changes nothing. The
// current row (the selected star) moves with its star, so the same star
// stays selected.
//   Returns: true.
//   Fails:   "... in function SortStringGrid." after the error's text,
//            false; the grid may then be partly rewritten.
bool SortStringGrid(Ui& ui, Control grid, int column);

}  // namespace vellumar
