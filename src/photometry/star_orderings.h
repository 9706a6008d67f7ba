// The gapped exchange sort behind the two orderings of the located stars
// (sort_SDSS_IfOnImage, sort_SDSS_By_gMag), done on a list of keys rather
// than on the star records, with the same order record for record.
#pragma once

#include <cstdint>
#include <vector>

namespace vellumar {

// A record's sort key and its place in the list before the sort.
struct OrderKey {
  float key = 0;
  uint32_t index = 0;
};

// gappedExchangeSort: orders `keys` exactly as the in-place gapped exchange
// sort does: gaps halving from (n - 1) / 2 (1 for two records); at each gap
// g, for i from 0 to n - 1 - g, the record at i + g exchanged backwards one
// gap at a time while the record before it has the larger key (a strict
// comparison: equal keys, and NaN, never move), the step back going to 0
// when it is no further than one gap from the start. Records with equal keys
// end in the order these exchanges leave them, which is not their order in
// the list. Never fails.
void gappedExchangeSort(std::vector<OrderKey>& keys);

}  // namespace vellumar
