// A test of one of the program's time limits runs it shortened
// (core/time_limits.h): the variable is set for this process and the
// programs it starts while the object lives. The waits the test checks are
// timeLimit(...) of the documented ones; the messages still name those.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vellumar::testing {

class ShortTimeLimits {
 public:
  // `scale`: the share of each limit that holds (a tenth unless told).
  explicit ShortTimeLimits(double scale = 0.1) {
    if (const char* before = std::getenv(variable)) before_ = before;
    ::setenv(variable, std::to_string(scale).c_str(), 1);
  }
  ~ShortTimeLimits() {
    if (before_) ::setenv(variable, before_->c_str(), 1);
    else ::unsetenv(variable);
  }
  ShortTimeLimits(const ShortTimeLimits&) = delete;
  ShortTimeLimits& operator=(const ShortTimeLimits&) = delete;

 private:
  static constexpr const char* variable = "VELLUMAR_TIME_LIMIT_SCALE";
  std::optional<std::string> before_;
};

}  // namespace vellumar::testing
