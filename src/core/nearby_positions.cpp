#include "core/nearby_positions.h"

#include <algorithm>
#include <cstdlib>

namespace vellumar {

NearbyPositions::NearbyPositions(int64_t distance, size_t slots) : distance_(distance) {
  slots_.reserve(slots);
}

// Rounded down, negative positions included.
int64_t NearbyPositions::bucketOf(int64_t v) const {
  return v >= 0 ? v / distance_ : -((-v + distance_ - 1) / distance_);
}

// Two buckets may share a key; their slots are then looked at together,
// which costs time but never changes an answer.
uint64_t NearbyPositions::key(int64_t bx, int64_t by) {
  return (static_cast<uint64_t>(bx) << 32) ^ static_cast<uint32_t>(by);
}

bool NearbyPositions::anyNear(int64_t x, int64_t y) const {
  if (slots_.empty()) return false;  // often so (no star clipped): no bucket to look up
  // Positions less than distance away lie within x +- (distance - 1): in
  // the buckets of those two ends and between them.
  for (int64_t bx = bucketOf(x - (distance_ - 1)); bx <= bucketOf(x + (distance_ - 1)); ++bx)
    for (int64_t by = bucketOf(y - (distance_ - 1)); by <= bucketOf(y + (distance_ - 1)); ++by) {
      auto found = buckets_.find(key(bx, by));
      if (found == buckets_.end()) continue;
      for (uint32_t slot : found->second) {
        const Slot& s = slots_[slot];
        if (std::llabs(s.x - x) < distance_ && std::llabs(s.y - y) < distance_) return true;
      }
    }
  return false;
}

void NearbyPositions::record(size_t slot, int64_t x, int64_t y) {
  if (slot < slots_.size()) {
    std::vector<uint32_t>& old = buckets_[key(bucketOf(slots_[slot].x), bucketOf(slots_[slot].y))];
    old.erase(std::find(old.begin(), old.end(), static_cast<uint32_t>(slot)));
    slots_[slot] = {x, y};
  } else {
    slots_.push_back({x, y});
  }
  buckets_[key(bucketOf(x), bucketOf(y))].push_back(static_cast<uint32_t>(slot));
}

}  // namespace vellumar
