#include "sextractor/process_launch.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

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

}  // namespace

int runAndWait(const std::string& commandLine, int* exitStatus, const std::function<void()>& whileWaiting) {
  std::vector<std::string> words = commandLineWords(commandLine);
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
  pid_t pid = 0;
  int started = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return started;

  // With someone to call while the process runs, the wait looks in on it at
  // a short interval instead of sleeping until it ends.
  int status = 0;
  const int options = whileWaiting ? WNOHANG : 0;
  for (;;) {
    pid_t ended = ::waitpid(pid, &status, options);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) {
      throw OperationError(std::string("Waiting for ") + words.front() + " failed: " + std::strerror(errno));
    }
    if (ended == 0) {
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
  if (exitStatus) {
    if (WIFEXITED(status)) {
      *exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      *exitStatus = 128 + WTERMSIG(status);
    } else {
      *exitStatus = 1;
    }
  }
  return 0;
}

}  // namespace vellumar
