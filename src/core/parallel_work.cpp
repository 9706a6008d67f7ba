#include "core/parallel_work.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vellumar {

unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

void forEachInParallel(size_t count, unsigned threads, const std::function<void(size_t, unsigned)>& task,
                       const std::function<void(size_t)>& between) {
  if (count == 0) return;
  threads = static_cast<unsigned>(std::clamp<size_t>(threads, 1, count));

  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failureLock;
  size_t failedIndex = count;
  std::exception_ptr failure;

  // Every index below a failed one has been handed out before it, so the
  // lowest failing index is always among those tried: the exception rethrown
  // does not depend on how the threads were scheduled.
  auto work = [&](unsigned worker) {
    while (!stop.load(std::memory_order_relaxed)) {
      size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= count) return;
      try {
        task(index, worker);
        if (worker == 0 && between) between(index);
      } catch (...) {
        std::lock_guard<std::mutex> hold(failureLock);
        if (index < failedIndex) {
          failedIndex = index;
          failure = std::current_exception();
        }
        stop.store(true, std::memory_order_relaxed);
        return;
      }
    }
  };

  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (unsigned worker = 1; worker < threads; ++worker) {
    try {
      helpers.emplace_back(work, worker);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started share the work
    }
  }
  work(0);
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vellumar
