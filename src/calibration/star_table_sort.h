// Sorting a string grid's rows by one column, in the order the star table's
// texts are meant to be read.
#pragma once

#include <string>
#include <string_view>

#include "core/ui.h"

namespace vellumar {

// The text order of the sort. Texts compare character by character with the
// ASCII letters folded to lower case, so letter case never decides. A text
// that is a negative decimal number (blanks, "-", digits, an optional point
// and digits, blanks) compares as if each of its digits were replaced by its
// nines' complement: among negative numbers of the same form (the same count
// of integer digits and of decimals, as every column of the star table
// writes them) the greater magnitude then comes first, so they are in order
// of value. "-" sorts before every digit, so negatives come before
// non-negatives; non-negatives of equal width are in order of value already.
// Texts of different forms stay in text order ("10.20" before "9.50").
// The key is a plain string compared byte by byte, so the order is a strict
// weak order for any texts.
std::string starTableCollationKey(std::string_view text);
bool collatesBefore(std::string_view a, std::string_view b);

// Sorts rows 1 to RowCount - 1 of the grid in ascending order of the given
// column's text (the order above); rows whose cells in that column collate
// equal are ordered by their cells from column 0 on, the flag first. Whole
// rows move, so flags travel with their stars and any cell text survives
// unchanged. Sorting a sorted table leaves it unchanged. True; on a raised
// error shows its text followed by "... in function SortStringGrid." and
// returns false (the grid may then be partly rewritten).
bool SortStringGrid(Ui& ui, Control grid, int column);

}  // namespace vellumar
