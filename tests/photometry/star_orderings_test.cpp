#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "photometry/star_orderings.h"

namespace vellumar {
namespace {

// The gapped exchange sort as the star records went through it, one
// exchange at a time: the order every key list must come out in.
void exchangeSortOneByOne(std::vector<OrderKey>& records) {
  int64_t n = static_cast<int64_t>(records.size());
  int64_t gap = n == 2 ? 1 : (n - 1) / 2;
  while (gap > 0) {
    for (int64_t i = 0; i <= n - 1 - gap; ++i) {
      int64_t j = i;
      while (j >= 0 && records[j].key > records[j + gap].key) {
        std::swap(records[j], records[j + gap]);
        j = j > gap ? j - gap : 0;
      }
    }
    gap /= 2;
  }
}

struct KeyListCase {
  const char* name;
  int distinctKeys;  // keys drawn from this many values: few make long runs of equal keys
  int nanEvery;      // every so many keys is NaN (0: none)
};

class GappedExchangeSort : public ::testing::TestWithParam<KeyListCase> {};

TEST_P(GappedExchangeSort, LeavesEqualKeysWhereTheExchangesLeaveThem) {
  const KeyListCase& c = GetParam();
  std::mt19937 random(29);
  for (size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 16u, 17u, 100u, 1001u, 20000u}) {
    std::vector<OrderKey> keys(n);
    for (size_t i = 0; i < n; ++i) {
      float key = static_cast<float>(random() % static_cast<unsigned>(c.distinctKeys)) / 4.0f;
      if (key == 0.0f && random() % 2) key = -0.0f;  // equal to 0, not ordered before it
      if (c.nanEvery && random() % static_cast<unsigned>(c.nanEvery) == 0)
        key = std::numeric_limits<float>::quiet_NaN();
      keys[i] = {key, static_cast<uint32_t>(i)};
    }
    std::vector<OrderKey> expected = keys;
    exchangeSortOneByOne(expected);
    gappedExchangeSort(keys);
    std::vector<uint32_t> got, want;
    for (size_t i = 0; i < n; ++i) {
      got.push_back(keys[i].index);
      want.push_back(expected[i].index);
    }
    ASSERT_EQ(got, want) << n << " keys";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GappedExchangeSort,
                         ::testing::Values(KeyListCase{"TwoKeysLikeTheOnImageMark", 2, 0},
                                           KeyListCase{"ManyEqualMagnitudes", 40, 0},
                                           KeyListCase{"MostlyDistinct", 1000000, 0},
                                           KeyListCase{"SomeNaN", 40, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar
