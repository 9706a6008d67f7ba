#include "core/time_limits.h"

#include <cstdlib>

namespace vellumar {

double timeLimitScale() {
#ifdef VELLUMAR_TEST_TIME_LIMITS
  if (const char* text = std::getenv("VELLUMAR_TIME_LIMIT_SCALE")) {
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    if (end != text && *end == '\0' && scale > 0.0 && scale <= 1.0) return scale;
  }
#endif
  return 1.0;
}

}  // namespace vellumar
