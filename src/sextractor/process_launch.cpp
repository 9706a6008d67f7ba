#include "sextractor/process_launch.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "core/errors.h"

extern char** environ;

namespace vellumar {

namespace {

// How often a wait with someone to call looks in on the process.
constexpr std::chrono::milliseconds waitInterval(20);

}  // namespace

std::vector<std::string> commandLineWords(std::string_view commandLine) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < commandLine.size()) {
    while (i < commandLine.size() && commandLine[i] == ' ') ++i;
    size_t start = i;
    while (i < commandLine.size() && commandLine[i] != ' ') ++i;
    if (i > start) words.emplace_back(commandLine.substr(start, i - start));
  }
  return words;
}

namespace {

// The file to start for the command word: an executable file of that name in
// the working folder, else the word itself for the PATH search.
std::string programToStart(const std::string& word) {
  if (word.find('/') != std::string::npos) return word;
  std::string local = "./" + word;
  struct stat info {};
  if (::stat(local.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(local.c_str(), X_OK) == 0) {
    return local;
  }
  return word;
}

// The exit status as the callers see it: the program's own, or 128 plus the
// number of the signal that ended it.
int exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Starts the words as a program; 0 and the pid, or the error number.
int spawnWords(std::vector<std::string>& words, bool ownGroup, pid_t& pid) {
  if (words.empty()) return EINVAL;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::string program = programToStart(words.front());
  // The program inherits standard input, output and error, nothing else of
  // ours (no open files, no window-system connections).
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  if (ownGroup) {
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  }
  int started = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  return started;
}

// Waits for the process; with `block` false only looks. True when it has
// ended (reaped, its status in `status`).
bool reap(pid_t pid, bool block, int& status, const std::string& program) {
  for (;;) {
    pid_t got = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    if (got == pid) return true;
    if (got == 0) return false;
    if (errno != EINTR) throw OperationError("Waiting for " + program + " failed: " + std::strerror(errno));
  }
}

}  // namespace

int runAndWait(const std::string& commandLine, int* exitStatus, const std::function<void()>& whileWaiting) {
  std::vector<std::string> words = commandLineWords(commandLine);
  pid_t pid = 0;
  int started = spawnWords(words, false, pid);
  if (started != 0) return started;
  // With someone to call while the process runs, the wait looks in on it at
  // a short interval instead of sleeping until it ends.
  int status = 0;
  if (!whileWaiting) {
    reap(pid, true, status, words.front());
  } else {
    while (!reap(pid, false, status, words.front())) {
      try {
        whileWaiting();
      } catch (...) {
        // No child left behind unwaited for.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw;
      }
      std::this_thread::sleep_for(waitInterval);
    }
  }
  if (exitStatus) *exitStatus = exitStatusOf(status);
  return 0;
}

StartedProcess::~StartedProcess() { stopProcess(); }

StartedProcess::StartedProcess(StartedProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      endSignal_(std::exchange(other.endSignal_, -1)),
      program_(std::move(other.program_)) {}

StartedProcess& StartedProcess::operator=(StartedProcess&& other) noexcept {
  if (this != &other) {
    stopProcess();
    pid_ = std::exchange(other.pid_, -1);
    endSignal_ = std::exchange(other.endSignal_, -1);
    program_ = std::move(other.program_);
  }
  return *this;
}

bool StartedProcess::ended(int& exitStatus) {
  if (pid_ <= 0) return false;
  int status = 0;
  if (!reap(pid_, false, status, program_)) return false;
  pid_ = -1;
  if (endSignal_ >= 0) ::close(endSignal_);
  endSignal_ = -1;
  exitStatus = exitStatusOf(status);
  return true;
}

void StartedProcess::stopProcess() noexcept {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  ::kill(pid_, SIGTERM);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (endSignal_ >= 0) ::close(endSignal_);
  endSignal_ = -1;
}

int startProcess(const std::string& commandLine, StartedProcess& process) {
  process.stopProcess();
  std::vector<std::string> words = commandLineWords(commandLine);
  pid_t pid = 0;
  int started = spawnWords(words, true, pid);
  if (started != 0) return started;
  process.pid_ = pid;
  process.program_ = words.front();
  // A descriptor that becomes readable when the process ends, so that the
  // wait wakes at once instead of looking again and again.
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  process.endSignal_ = fd >= 0 ? static_cast<int>(fd) : -1;
  return 0;
}

void waitForAnyEnd(StartedProcess* const processes[], size_t count, std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  bool everyEndSignalled = true;
  for (size_t k = 0; k < count; ++k) {
    const StartedProcess& p = *processes[k];
    if (!p.running()) continue;
    if (p.endSignal_ < 0) everyEndSignalled = false;
    else fds.push_back({p.endSignal_, POLLIN, 0});
  }
  if (fds.empty() && everyEndSignalled) return;
  if (!everyEndSignalled) {
    // Without an end signal for each: look again every few milliseconds.
    timeout = std::min(timeout, std::chrono::milliseconds(5));
  }
  int ms = static_cast<int>(std::max<int64_t>(0, timeout.count()));
  if (fds.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  ::poll(fds.data(), fds.size(), ms);
}

}  // namespace vellumar
