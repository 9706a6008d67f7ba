// Work spread over threads: every index once, the window's turn only on the
// calling thread, the first failure by index whatever the threads did.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel_work.h"

namespace vellumar {
namespace {

TEST(ForEachInParallel, RunsEveryIndexOnceAndLetsOnlyTheCallingThreadBreathe) {
  for (unsigned threads : {1u, 4u, 64u}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> runs(500);
    std::vector<int> ownTasks;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<unsigned> workerOfIndex(runs.size());
    forEachInParallel(
        runs.size(), threads,
        [&](size_t index, unsigned worker) {
          ++runs[index];
          workerOfIndex[index] = worker;
          EXPECT_LT(worker, threads);
          EXPECT_EQ(worker == 0, std::this_thread::get_id() == caller);
        },
        [&](size_t index) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          ownTasks.push_back(static_cast<int>(index));
        });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    for (int index : ownTasks) EXPECT_EQ(workerOfIndex[index], 0u);
    if (threads == 1) {
      EXPECT_EQ(ownTasks.size(), runs.size());
    }
  }
  forEachInParallel(0, 4, [](size_t, unsigned) { FAIL() << "no tasks"; });
}

TEST(ForEachInParallel, RethrowsTheFailureOfTheLowestIndex) {
  for (unsigned threads : {1u, 8u}) {
    try {
      forEachInParallel(200, threads, [](size_t index, unsigned) {
        if (index >= 37 && index % 2 == 1) throw std::runtime_error(std::to_string(index));
      });
      ADD_FAILURE() << "nothing was raised";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "37") << threads;
    }
  }
}

TEST(ForEachOnWorkers, LetsTheCallingThreadBreatheWhileTheWorkersWork) {
  std::vector<std::atomic<int>> runs(6);
  const std::thread::id caller = std::this_thread::get_id();
  int breaths = 0;
  forEachOnWorkers(
      runs.size(), 2,
      [&](size_t index, unsigned worker) {
        EXPECT_NE(std::this_thread::get_id(), caller);
        EXPECT_LT(worker, 2u);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++runs[index];
      },
      [&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++breaths;
      },
      std::chrono::milliseconds(5));
  for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  EXPECT_GE(breaths, 5) << "about every 5 ms over at least 90 ms";

  try {
    forEachOnWorkers(
        50, 4, [](size_t index, unsigned) { if (index % 7 == 3) throw std::runtime_error(std::to_string(index)); },
        [] {}, std::chrono::milliseconds(1));
    ADD_FAILURE() << "nothing was raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "3");
  }
}

}  // namespace
}  // namespace vellumar
