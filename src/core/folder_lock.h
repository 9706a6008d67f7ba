// The program folder held by one run at a time: two windows, or two scripts,
// that share a program folder also share its catalogue answer, SExtractor's
// catalogues and the temporary copies, and must take turns with them.
//
// The lock is the system's advisory lock (flock) on the folder itself: no
// lock file to leave behind or to plant, and a process that dies lets go of
// it at once.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace vellumar {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Outcome {
    held,     // the folder is this lock's until it goes
    busy,     // another holder kept it for the whole wait
    stopped,  // `keepWaiting` said to stop
  };

  // lock: takes `folder` for this object, waiting up to `wait` (as
  // core/time_limits.h has it in this run) while another
  // lock (in this process or another) holds it, and calling `keepWaiting`
  // about every 50 ms meanwhile (the window runs there); a false from it
  // ends the wait. A folder that cannot be opened (missing, not readable) is
  // taken as held: nothing else can work in it either, and what the caller
  // does there reports its own failures. Never fails.
  Outcome lock(const std::filesystem::path& folder, std::chrono::milliseconds wait,
               const std::function<bool()>& keepWaiting);

  // unlock: lets go of the folder (also on destruction). Never fails.
  void unlock();

 private:
  int fd_ = -1;
};

}  // namespace vellumar
