// The program's fixed waits and time limits (the silence of a catalogue
// mirror or TAP service, the wait for a program folder another run holds,
// the fetch of the maker's notices) as they hold in this run.
//
// A build for the tests (the CMake option VELLUMAR_TEST_TIME_LIMITS, on
// where the tests are built) takes them times the factor in the
// environment variable VELLUMAR_TIME_LIMIT_SCALE, a number above 0 and at
// most 1 (0.1: a tenth of each), so that a test of a limit need not wait it
// out. Any other build, and a test build without the variable or with
// another value, keeps every limit as documented.
#pragma once

#include <chrono>
#include <cmath>

namespace vellumar {

// The factor of this run: 1 but as above. Read afresh at each call. Never
// fails.
double timeLimitScale();

// timeLimit: the limit as it holds in this run, in milliseconds (0 stays 0).
// Never fails.
template <class Rep, class Period>
std::chrono::milliseconds timeLimit(std::chrono::duration<Rep, Period> limit) {
  const double ms = std::chrono::duration<double, std::milli>(limit).count() * timeLimitScale();
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(ms)));
}

}  // namespace vellumar
