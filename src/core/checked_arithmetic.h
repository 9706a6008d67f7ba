// Floating-point steps that raise an error with a fixed text where plain IEEE
// arithmetic would go on with an infinity, a NaN or an undefined integer
// conversion. Every operation that uses them catches the error and shows its
// text followed by the operation's own suffix (core/errors.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "core/errors.h"

namespace vellumar::checked {

inline constexpr const char* divisionByZeroText = "Floating point division by zero";
inline constexpr const char* overflowText = "Floating point overflow";
inline constexpr const char* invalidOperationText = "Invalid floating point operation";

// finite: `value` itself. Raises OperationError: invalidOperationText for a
// NaN, overflowText for an infinity.
template <typename Real>
Real finite(Real value) {
  if (std::isnan(value)) throw OperationError(invalidOperationText);
  if (std::isinf(value)) throw OperationError(overflowText);
  return value;
}

// divide: numerator / denominator in the numerator's type, which must be
// finite. Raises OperationError: divisionByZeroText for a zero denominator
// (0 / 0 included), otherwise as finite() for the quotient.
template <typename Real>
Real divide(Real numerator, std::type_identity_t<Real> denominator) {
  if (denominator == Real(0)) throw OperationError(divisionByZeroText);
  return finite(numerator / denominator);
}

// quotient: numerator / denominator in the numerator's type, as the IEEE
// exceptions name a zero divisor. Raises OperationError for a zero
// denominator: invalidOperationText when the numerator is 0 or a NaN,
// divisionByZeroText otherwise. A non-zero denominator gives the plain
// quotient, an overflow to infinity included.
template <typename Real>
Real quotient(Real numerator, std::type_identity_t<Real> denominator) {
  if (denominator == Real(0)) {
    throw OperationError(numerator == Real(0) || std::isnan(numerator) ? invalidOperationText
                                                                       : divisionByZeroText);
  }
  return numerator / denominator;
}

namespace detail {
// A whole number in double as a 32-bit integer; invalid operation outside
// the range.
inline int32_t wholeToInt32(double whole) {
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) throw OperationError(invalidOperationText);
  return static_cast<int32_t>(whole);
}
}  // namespace detail

// roundToInt32: the nearest 32-bit integer, a half going to the even
// neighbour. Raises OperationError as finite(), and invalidOperationText when
// the rounded value lies outside the 32-bit range.
inline int32_t roundToInt32(double value) { return detail::wholeToInt32(std::nearbyint(finite(value))); }

// truncToInt32: the integer part (toward zero) as a 32-bit integer. Raises
// OperationError as roundToInt32.
inline int32_t truncToInt32(double value) { return detail::wholeToInt32(std::trunc(finite(value))); }

}  // namespace vellumar::checked
