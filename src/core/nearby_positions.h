// Pixel positions kept for the question whether any of them lies near a
// given one: the crowding tests of the star tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vellumar {

// Positions in numbered slots, also kept in square buckets whose side is the
// distance asked about: a position can only be near one in its own bucket
// or in the eight around it, so a test looks at those rather than at every
// position.
class NearbyPositions {
 public:
  // `distance` > 0 in pixels; room for `slots` positions reserved.
  explicit NearbyPositions(int64_t distance, size_t slots = 0);

  // anyNear: some kept position lies less than `distance` from (x, y) in
  // both x and y. Never fails.
  bool anyNear(int64_t x, int64_t y) const;

  size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }

  // record: (x, y) into `slot`, an existing slot (its position replaced) or
  // size() for a new one. Fails: std::bad_alloc.
  void record(size_t slot, int64_t x, int64_t y);
  void add(int64_t x, int64_t y) { record(size(), x, y); }

 private:
  struct Slot {
    int64_t x = 0;
    int64_t y = 0;
  };
  int64_t bucketOf(int64_t v) const;
  static uint64_t key(int64_t bx, int64_t by);

  int64_t distance_;
  std::vector<Slot> slots_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> buckets_;
};

}  // namespace vellumar
