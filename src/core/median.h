// The median of a list of sample values, as the sky levels and the stars'
// width take it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vellumar {

// medianOf: the median of `values`, the upper one of an even count; 0 for
// none. Reorders the values. Never fails.
inline float medianOf(std::vector<float>& values) {
  if (values.empty()) return 0.0f;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace vellumar
