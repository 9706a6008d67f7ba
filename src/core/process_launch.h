// Starting an outside program and waiting for it to end: SExtractor from a
// command line, astrometry.net's solve-field from an argument vector.
//
// A command line is split into words at blanks and the words become the
// program's argument vector as they are: no shell ever sees the line, so no
// character in it is interpreted (quotes, "$", ";", "*" all reach the program
// unchanged). An argument vector is passed as it is.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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

// How startProgram starts a program.
struct LaunchOptions {
  // The folder the program starts in; empty: the caller's working folder.
  std::filesystem::path workingFolder;
  // Standard output and standard error go into one pipe that readOutput
  // reads, instead of the caller's.
  bool captureOutput = false;
};

// A program started by startProcess or startProgram and not yet waited for. Going away, it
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

  // Ends the program and every process of its group for certain: SIGTERM
  // to the group, and once the program has ended or `grace` has passed,
  // SIGKILL to whatever of the group is left. The program's own number stays
  // taken (it is reaped last), so the signals never reach a stranger that
  // got a number of the group. Returns once no process of the group runs
  // (a zombie waiting for its new parent counts as gone), or after a
  // further second if one cannot be ended (a process stuck in the kernel):
  // true when none is left. True at once when the program is not running.
  bool stopGroup(std::chrono::milliseconds grace) noexcept;

  // The process group's number (the program's own) while it runs; -1 after.
  pid_t processGroup() const { return pid_; }

  // Output captured by startProgram (LaunchOptions::captureOutput): appends
  // to `text` what the program has written so far and not yet been read.
  // Never blocks; gives the number of bytes appended (0 without capture).
  size_t readOutput(std::string& text);

  // Returns when the program has ended, has written captured output, or
  // `timeout` has passed. Lets no window messages run.
  void waitForOutputOrEnd(std::chrono::milliseconds timeout);

 private:
  friend int startProcess(const std::string& commandLine, StartedProcess& process);
  friend int startProgram(const std::vector<std::string>& arguments, const LaunchOptions& options,
                          StartedProcess& process);
  friend void waitForAnyEnd(StartedProcess* const processes[], size_t count,
                            std::chrono::milliseconds timeout);
  void adopt(pid_t pid, const std::string& program);
  void closeDescriptors() noexcept;
  pid_t pid_ = -1;
  int endSignal_ = -1;  // readable when the program has ended; -1 where the system has none
  int output_ = -1;     // the captured output's pipe, read end; -1 without capture
  std::string program_;
};

// Starts the command line as runAndWait does, in a process group of its own,
// and returns at once: 0 with `process` running, or the system's error
// number of the failed start (then `process` is not running).
int startProcess(const std::string& commandLine, StartedProcess& process);

// startProgram: starts `arguments[0]` with the other arguments as they are,
// in a process group of its own, and returns at once: 0 with `process`
// running, or the system's error number of the failed start (ENOENT when the
// program or the working folder does not exist, EACCES when the program may
// not be run, EINVAL for no arguments). A program named without a "/" is
// looked for on PATH only (never in the working folder). The program gets
// the caller's environment and inherits only standard input, output and
// error (the pipe in their place with captureOutput).
int startProgram(const std::vector<std::string>& arguments, const LaunchOptions& options,
                 StartedProcess& process);

// findOnPath: the first executable plain file called `name` in the folders
// of `searchPath` (a PATH value, folders separated by ":"; empty entries and
// relative folders are passed over, so the working folder never counts).
// Nothing when there is none or `name` holds a "/". Never fails.
std::optional<std::filesystem::path> findOnPath(const std::string& name, std::string_view searchPath);

// processGroupRunning: some process other than `except` of process group
// `group` exists and is not a zombie (read from /proc). Never fails.
bool processGroupRunning(pid_t group, pid_t except = 0);

// Returns when one of the running processes has ended or `timeout` has
// passed, whichever comes first (about every few milliseconds where the
// system cannot signal an end). Lets no window messages run.
void waitForAnyEnd(StartedProcess* const processes[], size_t count, std::chrono::milliseconds timeout);

}  // namespace vellumar
