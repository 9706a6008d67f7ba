#include "core/process_launch.h"

#include <dirent.h>
#include <fcntl.h>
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
#include <cstdio>
#include <cstring>
#include <fstream>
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
// `program` is the file to start (looked for on PATH without a "/"); with
// `options`, the working folder and the descriptor that takes standard
// output and error.
int spawnWords(std::vector<std::string>& words, const std::string& program, bool ownGroup, pid_t& pid,
               const std::filesystem::path* workingFolder = nullptr, int outputTo = -1) {
  if (words.empty()) return EINVAL;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The program inherits standard input, output and error, nothing else of
  // ours (no open files, no window-system connections).
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (workingFolder && !workingFolder->empty())
    ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder->c_str());
  if (outputTo >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, outputTo, 1);
    ::posix_spawn_file_actions_adddup2(&actions, outputTo, 2);
  }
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
  if (words.empty()) return EINVAL;
  int started = spawnWords(words, programToStart(words.front()), false, pid);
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
      output_(std::exchange(other.output_, -1)),
      program_(std::move(other.program_)) {}

StartedProcess& StartedProcess::operator=(StartedProcess&& other) noexcept {
  if (this != &other) {
    stopProcess();
    closeDescriptors();
    pid_ = std::exchange(other.pid_, -1);
    endSignal_ = std::exchange(other.endSignal_, -1);
    output_ = std::exchange(other.output_, -1);
    program_ = std::move(other.program_);
  }
  return *this;
}

void StartedProcess::closeDescriptors() noexcept {
  if (endSignal_ >= 0) ::close(endSignal_);
  endSignal_ = -1;
  if (output_ >= 0) ::close(output_);
  output_ = -1;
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
  if (pid_ <= 0) {
    closeDescriptors();
    return;
  }
  ::kill(-pid_, SIGTERM);
  ::kill(pid_, SIGTERM);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  closeDescriptors();
}

bool StartedProcess::stopGroup(std::chrono::milliseconds grace) noexcept {
  if (pid_ <= 0) {
    closeDescriptors();
    return true;
  }
  using Clock = std::chrono::steady_clock;
  const pid_t group = pid_;
  ::kill(-group, SIGTERM);
  // The program is waited for without being reaped (WNOWAIT): until it is,
  // its number, the group's, belongs to no one else.
  const auto programEnded = [this] {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  };
  const auto graceEnds = Clock::now() + grace;
  while (Clock::now() < graceEnds && !(programEnded() && !processGroupRunning(group, pid_)))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(-group, SIGKILL);
  const auto killEnds = Clock::now() + std::chrono::seconds(1);
  bool left = true;
  while ((left = processGroupRunning(group, pid_) || !programEnded()) && Clock::now() < killEnds)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  int status = 0;
  if (programEnded()) {
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  } else {
    // Stuck in the kernel: reaped when it ends (ended() or the destructor).
    return false;
  }
  closeDescriptors();
  return !left;
}

size_t StartedProcess::readOutput(std::string& text) {
  if (output_ < 0) return 0;
  size_t total = 0;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      total += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      // Every writer has closed it: nothing more will come.
      ::close(output_);
      output_ = -1;
    }
    return total;
  }
}

void StartedProcess::waitForOutputOrEnd(std::chrono::milliseconds timeout) {
  pollfd fds[2];
  nfds_t count = 0;
  if (output_ >= 0) fds[count++] = {output_, POLLIN, 0};
  if (pid_ > 0 && endSignal_ >= 0) fds[count++] = {endSignal_, POLLIN, 0};
  // Without an end signal the end is seen at the next look, a few ms on.
  if (pid_ > 0 && endSignal_ < 0) timeout = std::min(timeout, std::chrono::milliseconds(5));
  int ms = static_cast<int>(std::max<int64_t>(0, timeout.count()));
  if (count == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  ::poll(fds, count, ms);
}

// The descriptor that becomes readable when the process ends lets a wait
// wake at once instead of looking again and again.
void StartedProcess::adopt(pid_t pid, const std::string& program) {
  pid_ = pid;
  program_ = program;
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  endSignal_ = fd >= 0 ? static_cast<int>(fd) : -1;
}

int startProcess(const std::string& commandLine, StartedProcess& process) {
  process.stopProcess();
  std::vector<std::string> words = commandLineWords(commandLine);
  if (words.empty()) return EINVAL;
  pid_t pid = 0;
  int started = spawnWords(words, programToStart(words.front()), true, pid);
  if (started != 0) return started;
  process.adopt(pid, words.front());
  return 0;
}

int startProgram(const std::vector<std::string>& arguments, const LaunchOptions& options,
                 StartedProcess& process) {
  process.stopProcess();
  if (arguments.empty() || arguments.front().empty()) return EINVAL;
  std::vector<std::string> words = arguments;
  int pipeEnds[2] = {-1, -1};
  if (options.captureOutput && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return errno;
  pid_t pid = 0;
  int started = spawnWords(words, words.front(), true, pid, &options.workingFolder, pipeEnds[1]);
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  if (started != 0) {
    if (pipeEnds[0] >= 0) ::close(pipeEnds[0]);
    return started;
  }
  process.adopt(pid, words.front());
  if (pipeEnds[0] >= 0) {
    ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    process.output_ = pipeEnds[0];
  }
  return 0;
}

std::optional<std::filesystem::path> findOnPath(const std::string& name, std::string_view searchPath) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string_view::npos) end = searchPath.size();
    std::string_view folder = searchPath.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder.front() != '/') continue;
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

bool processGroupRunning(pid_t group, pid_t except) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return ::kill(-group, 0) == 0;
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == except) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid pgrp ...": the name may hold blanks and ")".
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3) continue;
    if (pgrp == group && state != 'Z' && state != 'X') {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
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
