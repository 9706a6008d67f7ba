// Work spread over the processors inside one step: independent pieces of a
// computation done on worker threads while the calling (window) thread takes
// part and alone touches the window.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace vellumar {

// usableCores: the processors this process may run on (its affinity mask,
// as taskset sets it), at least 1. Never fails.
unsigned usableCores();

// forEachInParallel: task(index, worker) run once for every index 0 ..
// count - 1 on at most `threads` threads, the calling thread among them
// (worker 0; the others 1 .. threads - 1, each running one task at a time,
// so scratch kept per worker needs no lock). Indices are handed out in
// ascending order. After each task of its own the calling thread calls
// between(index) when given: only there may the window run. Fewer threads
// serve when the system gives no more; with one, the tasks run in order on
// the calling thread.
// Fails: a task or `between` that throws stops the handing out; once every
// thread has ended, the exception of the lowest index is rethrown.
void forEachInParallel(size_t count, unsigned threads, const std::function<void(size_t, unsigned)>& task,
                       const std::function<void(size_t)>& between = {});

// forEachOnWorkers: as forEachInParallel, but on `threads` worker threads
// (workers 0 .. threads - 1) while the calling thread runs no task: it calls
// breathe() about every `interval` until every task has ended, so that the
// window runs however long a task takes. With no worker thread to be had,
// the tasks run on the calling thread, breathe() between them.
// Fails: as forEachInParallel; an exception of breathe() is rethrown once
// the tasks running have ended, no further task starting.
void forEachOnWorkers(size_t count, unsigned threads, const std::function<void(size_t, unsigned)>& task,
                      const std::function<void()>& breathe, std::chrono::milliseconds interval);

}  // namespace vellumar
