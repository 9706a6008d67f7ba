#include "cli_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vellumar::testing {

// The program runs under GNU time, which reports its peak resident size: the
// peak a process's own wait reports would include this test process's size
// at the fork (Linux carries it over the exec). Both run in a process group
// of their own, so that a hung program is killed with its timer.
CliProcess::CliProcess(const std::vector<std::string>& arguments, int asUser) {
  std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", capture_.file("peak").string(),
                                   (std::filesystem::path(VELLUMAR_BINARY_DIR) / "bin" / "vellumar-cli").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::string out = capture_.file("out").string();
  std::string err = capture_.file("err").string();
  if (asUser >= 0) std::filesystem::permissions(capture_.path(), std::filesystem::perms::all);
  start_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork for vellumar-cli");
  if (pid_ == 0) {
    setpgid(0, 0);
    if (asUser >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(asUser)) != 0 ||
                        setuid(static_cast<uid_t>(asUser)) != 0))
      _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    execve(args[0], args.data(), environ);
    _exit(127);
  }
}

CliProcess::~CliProcess() {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void CliProcess::collect(int status) {
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // GNU time's report ends with the peak; a killed program has none.
  std::ifstream report(capture_.file("peak"));
  std::string line;
  while (std::getline(report, line))
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) peakKb = std::stol(line);
  output = readFile(capture_.file("out"));
  errors = readFile(capture_.file("err"));
  pid_ = -1;
}

void CliProcess::killNow() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  collect(status);
}

void CliProcess::interrupt() {
  if (pid_ > 0) kill(-pid_, SIGINT);
}

bool CliProcess::waitFor(std::chrono::milliseconds deadline) {
  if (pid_ <= 0) return true;
  auto until = start_ + deadline;
  int status = 0;
  for (;;) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      collect(status);
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  collect(status);
  return false;
}

}  // namespace vellumar::testing
