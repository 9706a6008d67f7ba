#include "core/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "core/time_limits.h"

namespace vellumar {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(50);

}  // namespace

FolderLock::~FolderLock() { unlock(); }

void FolderLock::unlock() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

FolderLock::Outcome FolderLock::lock(const std::filesystem::path& folder, std::chrono::milliseconds wait,
                                     const std::function<bool()>& keepWaiting) {
  unlock();
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Outcome::held;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit(wait);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return Outcome::held;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      // A file system without such locks: nothing to take turns with.
      ::close(fd);
      return Outcome::held;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return Outcome::busy;
    }
    if (keepWaiting && !keepWaiting()) {
      ::close(fd);
      return Outcome::stopped;
    }
    std::this_thread::sleep_for(pollInterval);
  }
}

}  // namespace vellumar
