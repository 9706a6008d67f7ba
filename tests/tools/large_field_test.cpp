// The benchmark field: 6000 x 4000 unsigned 16-bit pixels with 5000
// catalogue stars is written in a few seconds.
#include <gtest/gtest.h>

#include <chrono>

#include "fits_reading.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {
namespace {

TEST(LargeField, SixThousandByFourThousandWithFiveThousandStarsInSeconds) {
  ScratchFolder scratch;
  const synthetic::FieldOptions o = synthetic::benchmarkField();
  const auto start = std::chrono::steady_clock::now();
  const auto field = synthetic::generateField(o, scratch.path());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // About 1 s optimised and 2 s with the sanitizers; a loop over every star
  // for every pixel would take hours.
  EXPECT_LT(seconds, 20.0);
  EXPECT_EQ(o.width, 6000);
  EXPECT_EQ(o.height, 4000);
  EXPECT_EQ(o.format, synthetic::PixelFormat::Unsigned16);
  EXPECT_EQ(field.stars.size(), 5000u);
  EXPECT_EQ(readLines(field.answer).size(), 5000u + synthetic::nomadHeaderLines + 1);
  // 48 million bytes of pixels in whole 2880-byte records, after the header.
  EXPECT_EQ(std::filesystem::file_size(field.red), 2880u * (1 + (6000u * 4000u * 2u + 2879u) / 2880u));
}

}  // namespace
}  // namespace vellumar::testing
