// Starting an outside program and waiting for it to end.
//
// The command line is split into words at blanks and the words become the
// program's argument vector as they are: no shell ever sees the line, so no
// character in it is interpreted (quotes, "$", ";", "*" all reach the program
// unchanged).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

// The words of a command line: the runs of characters between blanks.
// Leading, trailing and repeated blanks give no empty words. Other
// characters, quotes included, belong to the words as they stand.
std::vector<std::string> commandLineWords(std::string_view commandLine);

// Starts the command line as a new process, its first word naming the
// program, and waits for it to end. The program is looked for in the working
// folder first (where the program's own launcher lies), then on PATH; a word
// holding a "/" names its file directly. The process gets the caller's
// environment and working folder and inherits only standard input, output
// and error.
//
// Returns 0 when the process was started and has ended, otherwise the
// system's error number of the failed start (ENOENT when the program does not
// exist, EACCES when it may not be run, EINVAL for an empty command line).
// When exitStatus is given it receives the process's exit status, or 128 plus
// the signal number when a signal ended it. While the process runs,
// `whileWaiting` (when given) is called about every 20 ms, so that the
// window repaints and takes its clicks; without it the wait lets nothing run.
// Throws OperationError when the wait itself fails, and lets an exception of
// `whileWaiting` through once the process has ended.
int runAndWait(const std::string& commandLine, int* exitStatus = nullptr,
               const std::function<void()>& whileWaiting = {});

// A program started by startProcess and not yet waited for. Going away, it
// stops the program (stopProcess), so no run outlives its caller.
class StartedProcess {
 public:
  StartedProcess() = default;
  ~StartedProcess();
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;
  StartedProcess(StartedProcess&& other) noexcept;
  StartedProcess& operator=(StartedProcess&& other) noexcept;

  // Started and not yet waited for.
  bool running() const { return pid_ > 0; }

  // True once the program has ended, with its exit status as runAndWait
  // gives it; false while it runs. Never blocks. Throws OperationError when
  // the wait fails.
  bool ended(int& exitStatus);

  // Ends the program and everything it started (its process group) with
  // SIGTERM and waits for it. Nothing when it is not running.
  void stopProcess() noexcept;

 private:
  friend int startProcess(const std::string& commandLine, StartedProcess& process);
  friend void waitForAnyEnd(StartedProcess* const processes[], size_t count,
                            std::chrono::milliseconds timeout);
  pid_t pid_ = -1;
  int endSignal_ = -1;  // readable when the program has ended; -1 where the system has none
  std::string program_;
};

// Starts the command line as runAndWait does, in a process group of its own,
// and returns at once: 0 with `process` running, or the system's error
// number of the failed start (then `process` is not running).
int startProcess(const std::string& commandLine, StartedProcess& process);

// Returns when one of the running processes has ended or `timeout` has
// passed, whichever comes first (about every few milliseconds where the
// system cannot signal an end). Lets no window messages run.
void waitForAnyEnd(StartedProcess* const processes[], size_t count, std::chrono::milliseconds timeout);

}  // namespace vellumar
