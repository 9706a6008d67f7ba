// The pixel arrays: a small one on the heap and a large one in memory of its
// own behave alike when they grow, shrink, are copied, moved and released.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "core/pixel_array.h"

namespace vellumar {
namespace {

class PixelArraySizes : public ::testing::TestWithParam<size_t> {};

TEST_P(PixelArraySizes, KeepTheirValuesThroughGrowingCopyingAndMoving) {
  const size_t n = GetParam();
  std::vector<int32_t> values(n);
  std::iota(values.begin(), values.end(), -7);
  PixelArray a;
  a = values;
  EXPECT_TRUE(a == values);

  a.resize(2 * n + 3);  // moved to a larger block: the values follow, the new ones are 0
  ASSERT_EQ(a.size(), 2 * n + 3);
  EXPECT_EQ(a[n - 1], values[n - 1]);
  EXPECT_EQ(a[n], 0);
  EXPECT_EQ(a.back(), 0);
  a.resizeForOverwrite(n);
  EXPECT_TRUE(a == values);

  PixelArray copy(a);
  copy[0] = 99;
  EXPECT_EQ(a[0], -7) << "a copy has memory of its own";
  PixelArray moved(std::move(copy));
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(moved[0], 99);

  // Emptied, the memory stays for the next values; released, it is gone.
  const int32_t* block = a.data();
  a.clear();
  EXPECT_TRUE(a.empty());
  a.resizeForOverwrite(n);
  EXPECT_EQ(a.data(), block);
  a.release();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.data(), nullptr);

  a.assign(n, 5);
  EXPECT_TRUE(a == std::vector<int32_t>(n, 5));
}

// A noted peak holds only while nothing may have changed the elements: every
// writable access and every change of size forgets it; a copy or a move
// carries it with the values.
TEST(PixelArrayPeak, IsForgottenByAnythingThatMayChangeTheValues) {
  const ChannelPeak peak{9, 1, 2, 4};
  const auto noted = [&] {
    PixelArray a;
    a.resizeForOverwrite(4, PixelStorage::uint16);
    a.notePeak(peak);
    return a;
  };
  PixelArray kept = noted();
  ASSERT_NE(kept.knownPeak(), nullptr);
  EXPECT_EQ(kept.knownPeak()->atMaximum, 2u);
  const PixelArray copy(kept);
  ASSERT_NE(copy.knownPeak(), nullptr);
  PixelArray moved(std::move(kept));
  ASSERT_NE(moved.knownPeak(), nullptr);
  EXPECT_EQ(kept.knownPeak(), nullptr);

  const std::vector<std::pair<const char*, void (*)(PixelArray&)>> changes = {
      {"data", [](PixelArray& a) { a.data(); }},
      {"element", [](PixelArray& a) { a[0] = 3; }},
      {"uint16Data", [](PixelArray& a) { a.uint16Data(); }},
      {"int16Data", [](PixelArray& a) { a.int16Data(); }},
      {"clear", [](PixelArray& a) { a.clear(); }},
      {"release", [](PixelArray& a) { a.release(); }},
      {"assign", [](PixelArray& a) { a.assign(4, 1); }},
      {"resize", [](PixelArray& a) { a.resize(5); }},
      {"resizeForOverwrite", [](PixelArray& a) { a.resizeForOverwrite(4, PixelStorage::uint16); }},
      {"values", [](PixelArray& a) { a = std::vector<int32_t>{1, 2}; }},
  };
  for (const auto& [name, change] : changes) {
    PixelArray a = noted();
    change(a);
    EXPECT_EQ(a.knownPeak(), nullptr) << name;
  }
}

// 1000 values lie on the heap; 3 million (12 MB) get a mapping of their own.
INSTANTIATE_TEST_SUITE_P(Sizes, PixelArraySizes, ::testing::Values(size_t{1000}, size_t{3000000}),
                         [](const auto& info) { return info.param < 1000000 ? "heap" : "mapped"; });

}  // namespace
}  // namespace vellumar
