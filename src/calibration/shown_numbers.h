// Numbers as the star table holds them and the result labels show them, and
// the floating-point errors that a zero divisor raises in the result
// arithmetic.
#pragma once

#include <string>
#include <string_view>

#include "core/errors.h"

namespace vellumar {

inline constexpr const char* divisionByZeroText = "Floating point division by zero";
inline constexpr const char* invalidOperationText = "Invalid floating point operation";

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

// numerator / denominator, raising OperationError with "Floating point
// division by zero" for x / 0 and "Invalid floating point operation" for
// 0 / 0, where plain IEEE arithmetic would go on with an infinity or a NaN.
template <typename Real>
Real checkedQuotient(Real numerator, Real denominator) {
  if (denominator == Real(0)) {
    throw OperationError(numerator == Real(0) || numerator != numerator ? invalidOperationText
                                                                        : divisionByZeroText);
  }
  return numerator / denominator;
}

}  // namespace vellumar
