// The two zero-divisor readings the program keeps: divide() says "division
// by zero" even for 0 / 0 (the WCS transforms, SExtractor's flux ratios),
// quotient() names 0 / 0 an invalid operation as the IEEE flags do (the
// result statistics, the manual calculator).
#include "core/checked_arithmetic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace vellumar {
namespace {

// The error text of a call, or "" when it raises none.
std::string raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const OperationError& e) {
    return e.what();
  }
  return "";
}

TEST(CheckedArithmetic, EachOperationNamesItsFailure) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {"divide x / 0", [] { checked::divide(1.0, 0.0); }, checked::divisionByZeroText},
      {"divide 0 / 0", [] { checked::divide(0.0, 0.0); }, checked::divisionByZeroText},
      {"divide into a float overflow", [] { checked::divide(FLT_MAX, 0.5f); }, checked::overflowText},
      {"divide of a NaN", [nan] { checked::divide(nan, 2.0); }, checked::invalidOperationText},
      {"quotient x / 0", [] { checked::quotient(1.0f, 0.0f); }, checked::divisionByZeroText},
      {"quotient 0 / 0", [] { checked::quotient(0.0f, 0.0f); }, checked::invalidOperationText},
      {"quotient NaN / 0", [nan] { checked::quotient(nan, 0.0); }, checked::invalidOperationText},
      {"quotient into a float overflow", [] { checked::quotient(FLT_MAX, 0.5f); }, ""},
      {"finite infinity", [inf] { checked::finite(-inf); }, checked::overflowText},
      {"round beyond 32 bits", [] { checked::roundToInt32(2147483647.5); }, checked::invalidOperationText},
      {"round of the last 32-bit value", [] { checked::roundToInt32(2147483647.4); }, ""},
      {"trunc below 32 bits", [] { checked::truncToInt32(-2147483649.0); }, checked::invalidOperationText},
      {"trunc of a NaN", [nan] { checked::truncToInt32(nan); }, checked::invalidOperationText},
  };
  for (const Case& c : cases) EXPECT_EQ(raised(c.call), c.text) << c.what;
}

TEST(CheckedArithmetic, RoundsHalvesToEvenAndTruncatesTowardZero) {
  EXPECT_EQ(checked::roundToInt32(2.5), 2);
  EXPECT_EQ(checked::roundToInt32(-3.5), -4);
  EXPECT_EQ(checked::truncToInt32(-2.9), -2);
  EXPECT_EQ(checked::truncToInt32(-2147483648.9), -2147483647 - 1);
  // The quotient keeps the numerator's type: a float division, not a double one.
  EXPECT_EQ(checked::quotient(1.0f, 3.0f), 1.0f / 3.0f);
  EXPECT_TRUE(std::isinf(checked::quotient(FLT_MAX, 0.5f)));
}

}  // namespace
}  // namespace vellumar
