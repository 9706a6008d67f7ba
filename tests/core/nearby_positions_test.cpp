// The crowding test's buckets: every kept position within the distance is
// found, across bucket edges and below zero, and none farther; a replaced
// slot no longer counts where it was. Checked against a plain scan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/nearby_positions.h"

namespace vellumar {
namespace {

TEST(NearbyPositions, AgreesWithAPlainScan) {
  for (int64_t distance : {1, 15, 25}) {
    SCOPED_TRACE(distance);
    std::mt19937 random(static_cast<uint32_t>(distance));
    std::uniform_int_distribution<int64_t> coordinate(-3 * distance, 3 * distance);
    NearbyPositions kept(distance);
    std::vector<std::pair<int64_t, int64_t>> plain;
    for (int i = 0; i < 40; ++i) {
      int64_t x = coordinate(random), y = coordinate(random);
      if (i % 5 == 4) {
        // Replace an earlier slot.
        size_t slot = static_cast<size_t>(i) % plain.size();
        kept.record(slot, x, y);
        plain[slot] = {x, y};
      } else {
        kept.add(x, y);
        plain.push_back({x, y});
      }
    }
    ASSERT_EQ(kept.size(), plain.size());
    for (int64_t x = -4 * distance; x <= 4 * distance; ++x)
      for (int64_t y = -4 * distance; y <= 4 * distance; y += 3) {
        bool near = false;
        for (auto [px, py] : plain)
          near = near || (std::llabs(px - x) < distance && std::llabs(py - y) < distance);
        ASSERT_EQ(kept.anyNear(x, y), near) << x << ", " << y;
      }
  }
  NearbyPositions none(15);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.anyNear(0, 0));
  none.add(100, 100);
  EXPECT_TRUE(none.anyNear(114, 86));
  EXPECT_FALSE(none.anyNear(115, 100));
}

}  // namespace
}  // namespace vellumar
