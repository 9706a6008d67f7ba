// Floating-point steps that fail with a message instead of producing an
// infinity, a NaN or an undefined integer conversion: the transforms and the
// field position raise these errors and report them with their own suffix.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/errors.h"

namespace vellumar::checked {

inline constexpr const char* divisionByZeroText = "Floating point division by zero";
inline constexpr const char* overflowText = "Floating point overflow";
inline constexpr const char* invalidOperationText = "Invalid floating point operation";

// The value itself when it is finite; otherwise raises overflow (an infinity)
// or invalid operation (a NaN).
inline double finite(double value) {
  if (std::isnan(value)) throw OperationError(invalidOperationText);
  if (std::isinf(value)) throw OperationError(overflowText);
  return value;
}

// numerator / denominator, raising division by zero for a zero denominator.
inline double divide(double numerator, double denominator) {
  if (denominator == 0.0) throw OperationError(divisionByZeroText);
  return finite(numerator / denominator);
}

// The nearest 32-bit integer, a half going to the even neighbour; raises
// invalid operation when the value is not finite or outside the range.
inline int32_t roundToInt32(double value) {
  finite(value);
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    throw OperationError(invalidOperationText);
  }
  return static_cast<int32_t>(rounded);
}

// The integer part (truncated toward zero) as a 32-bit integer; raises
// invalid operation when the value is not finite or outside the range.
inline int32_t truncToInt32(double value) {
  finite(value);
  const double truncated = std::trunc(value);
  if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) {
    throw OperationError(invalidOperationText);
  }
  return static_cast<int32_t>(truncated);
}

}  // namespace vellumar::checked
