#include "photometry/star_orderings.h"

namespace vellumar {

// At gap g the records i, i + g, i + 2g, ... (one residue class) are only
// ever compared with each other, and the exchanges of a class are an
// insertion sort of it, stable as the comparison is strict. The step back
// to 0 that ends an exchange near the start compares records 0 and g, which
// the class of 0 has put in order at its first step and puts in order again
// whenever it moves either: for any other class that comparison never
// exchanges. So each pass is a plain insertion of every record into its
// class, which moves each record once instead of swapping it at every step.
void gappedExchangeSort(std::vector<OrderKey>& keys) {
  const int64_t n = static_cast<int64_t>(keys.size());
  OrderKey* records = keys.data();
  for (int64_t gap = n == 2 ? 1 : (n - 1) / 2; gap > 0; gap /= 2) {
    for (int64_t p = gap; p < n; ++p) {
      const OrderKey moving = records[p];
      int64_t j = p;
      while (j >= gap && records[j - gap].key > moving.key) {
        records[j] = records[j - gap];
        j -= gap;
      }
      records[j] = moving;
    }
  }
}

}  // namespace vellumar
