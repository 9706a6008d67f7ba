// The program's time limits as a test build may shorten them: only a factor
// above 0 and at most 1 in VELLUMAR_TIME_LIMIT_SCALE counts; anything else
// leaves every limit as documented. The folder wait (FolderLock) is one
// such limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "core/folder_lock.h"
#include "core/time_limits.h"
#include "support/scratch_folder.h"
#include "support/short_time_limits.h"

namespace vellumar {
namespace {

using namespace std::chrono_literals;

TEST(TimeLimits, OnlyAShareOfOneShortensThem) {
  struct Case {
    const char* scale;  // nullptr: unset
    std::chrono::milliseconds thirtySeconds;
  };
  for (const Case& c : {Case{nullptr, 30s}, Case{"0.1", 3s}, Case{"0.25", 7500ms}, Case{"1", 30s},
                        Case{"", 30s}, Case{"abc", 30s}, Case{"0.1s", 30s}, Case{"0", 30s}, Case{"-0.5", 30s},
                        Case{"1.5", 30s}, Case{"nan", 30s}}) {
    SCOPED_TRACE(c.scale ? c.scale : "unset");
    if (c.scale) ::setenv("VELLUMAR_TIME_LIMIT_SCALE", c.scale, 1);
    else ::unsetenv("VELLUMAR_TIME_LIMIT_SCALE");
    EXPECT_EQ(timeLimit(30s), c.thirtySeconds);
    EXPECT_EQ(timeLimit(0ms), 0ms);
  }
  ::unsetenv("VELLUMAR_TIME_LIMIT_SCALE");
}

TEST(TimeLimits, TheFolderWaitEndsAtItsShortenedLimit) {
  testing::ScratchFolder folder;
  FolderLock other, waiting;
  ASSERT_EQ(other.lock(folder.path(), 0ms, nullptr), FolderLock::Outcome::held);
  testing::ShortTimeLimits shortLimits(0.05);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(waiting.lock(folder.path(), 20s, nullptr), FolderLock::Outcome::busy);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 1s);
  EXPECT_LT(waited, 5s);
}

}  // namespace
}  // namespace vellumar
