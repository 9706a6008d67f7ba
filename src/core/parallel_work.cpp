#include "core/parallel_work.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

void forEachOnWorkers(size_t count, unsigned threads, const std::function<void(size_t, unsigned)>& task,
                      const std::function<void()>& breathe, std::chrono::milliseconds interval) {
  if (count == 0) return;
  threads = static_cast<unsigned>(std::clamp<size_t>(threads, 1, count));

  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable changed;
  size_t running = 0;  // worker threads not yet done
  size_t failedIndex = count;
  std::exception_ptr failure;

  auto fail = [&](size_t index, std::exception_ptr error) {
    std::lock_guard<std::mutex> hold(lock);
    if (index < failedIndex) {
      failedIndex = index;
      failure = error;
    }
    stop.store(true, std::memory_order_relaxed);
  };
  auto work = [&](unsigned worker) {
    while (!stop.load(std::memory_order_relaxed)) {
      size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= count) break;
      try {
        task(index, worker);
      } catch (...) {
        fail(index, std::current_exception());
        break;
      }
    }
    std::lock_guard<std::mutex> hold(lock);
    --running;
    changed.notify_all();
  };

  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (unsigned worker = 0; worker < threads; ++worker) {
    {
      std::lock_guard<std::mutex> hold(lock);
      ++running;
    }
    try {
      workers.emplace_back(work, worker);
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> hold(lock);
      --running;
      break;
    }
  }
  if (workers.empty()) {
    // No thread to be had: the tasks one after the other, breathing between.
    for (size_t index = 0; index < count; ++index) {
      task(index, 0);
      if (breathe) breathe();
    }
    return;
  }

  std::exception_ptr breatheFailure;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(lock);
      if (changed.wait_for(hold, interval, [&] { return running == 0; })) break;
    }
    if (breathe && !breatheFailure) {
      try {
        breathe();
      } catch (...) {
        breatheFailure = std::current_exception();
        stop.store(true, std::memory_order_relaxed);
      }
    }
  }
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
  if (breatheFailure) std::rethrow_exception(breatheFailure);
}

}  // namespace vellumar
