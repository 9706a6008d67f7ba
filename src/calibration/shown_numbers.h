// Numbers as the star table holds them and the result labels show them.
#pragma once

#include <string>
#include <string_view>

#include "core/errors.h"

namespace vellumar {

// The number a star-table cell holds (blanks around it allowed). Raises
// OperationError naming the text when the cell holds no decimal number.
float starTableNumber(std::string_view text);

// The number a result label shows; 0 when it shows no number (an empty
// caption included).
double shownNumber(std::string_view text);

// Two decimals right-aligned in at least 4 characters ("1.05", "12.30").
std::string twoDecimals(double value);
// The same with the blanks removed.
std::string twoDecimalsTrimmed(double value);

}  // namespace vellumar
