// vellumar-cli started in the background: for runs side by side on one
// program folder, runs that must end within a deadline (a hang is a
// failure, not a stuck test) and runs whose peak memory is measured.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace vellumar::testing {

class CliProcess {
 public:
  // Starts build/bin/vellumar-cli with the arguments; with `asUser` (a uid,
  // for a test run by root) the program runs as that user and its group.
  explicit CliProcess(const std::vector<std::string>& arguments, int asUser = -1);
  // Kills a process still running.
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // waitFor: waits up to `deadline` for the end; false when the process
  // was still running then (it is killed, and exitStatus is 128 + SIGKILL).
  bool waitFor(std::chrono::milliseconds deadline);
  // killNow: kills the program at once (SIGKILL, as "kill -9" does) and
  // waits for it; exitStatus is then 128 + SIGKILL.
  void killNow();
  // interrupt: SIGINT to the program's process group, as Ctrl-C in a
  // terminal sends it (GNU time, around the program, ignores it).
  void interrupt();

  int exitStatus = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
  long peakKb = 0;     // peak resident size of the program, kB (0 when it was killed)
  double seconds = 0;  // from start to end

 private:
  void collect(int status);
  ScratchFolder capture_;
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace vellumar::testing
