#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "photometry/background.h"

namespace vellumar {

namespace {

// Range-checked element access for QuickSort.
int32_t& element(std::vector<int32_t>& values, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(values.size())) throw OperationError("Range check error");
  return values[static_cast<size_t>(index)];
}

void quickSortRange(std::vector<int32_t>& values, int64_t lo, int64_t hi) {
  while (true) {
    int64_t i = lo;
    int64_t j = hi;
    int32_t pivot = element(values, (lo + hi) / 2);
    do {
      while (element(values, i) < pivot) ++i;
      while (element(values, j) > pivot) --j;
      if (i <= j) {
        std::swap(element(values, i), element(values, j));
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurse into the smaller part and loop on the larger, so the depth
    // stays logarithmic; the parts are disjoint, so the order is free.
    bool left = lo < j;
    bool right = i < hi;
    if (left && right) {
      if (j - lo < hi - i) {
        quickSortRange(values, lo, j);
        lo = i;
      } else {
        quickSortRange(values, i, hi);
        hi = j;
      }
    } else if (left) {
      hi = j;
    } else if (right) {
      lo = i;
    } else {
      return;
    }
  }
}

}  // namespace

// A quicksort with the middle element as pivot; every element access is
// range-checked, so an empty range (hi = lo - 1) reports instead of reading
// outside the array.
bool QuickSort(Ui& ui, std::vector<int32_t>& values, int32_t lo, int32_t hi) {
  try {
    quickSortRange(values, lo, hi);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "\nin procedure QuickSort.\nThe Dead Zone value may be too high.");
    return false;
  }
}

}  // namespace vellumar
