#include "cli/cli_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/scratch_folder.h"

extern char** environ;

namespace vellumar::testing {

namespace {

std::filesystem::path binary(const std::string& name) {
  return std::filesystem::path(VELLUMAR_BINARY_DIR) / "bin" / name;
}

// Runs a program with its output into files under a file-size limit; returns
// its pid.
int spawnLimited(const std::vector<std::string>& argv, const std::filesystem::path& out,
                 const std::filesystem::path& err, long fileSizeLimit) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork for " + argv[0]);
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
    // As under a shell's "ulimit -f": the signal at its default, so that the
    // program must see to a write beyond the limit itself.
    signal(SIGXFSZ, SIG_DFL);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    execve(args[0], args.data(), environ);
    _exit(127);
  }
  return pid;
}

// Runs a program with its output into files; returns its pid.
int spawn(const std::vector<std::string>& argv, const std::filesystem::path& out,
          const std::filesystem::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

std::string unescapeJson(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': out += static_cast<char>(std::stoi(s.substr(i + 1, 4), nullptr, 16)); i += 4; break;
      default: out += c;
    }
  }
  return out;
}

// The JSON string literals in a stretch of text, unescaped.
std::vector<std::string> stringsIn(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    size_t j = i + 1;
    while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
    out.push_back(unescapeJson(text.substr(i + 1, j - i - 1)));
    i = j;
  }
  return out;
}

// The text between the line that opens `key` and the matching close.
std::string section(const std::string& json, const std::string& key, char open, char close) {
  size_t start = json.find("\"" + key + "\": " + open);
  if (start == std::string::npos) return {};
  size_t depth = 0;
  bool inString = false;
  for (size_t i = json.find(open, start); i < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == open) {
      ++depth;
    } else if (c == close && --depth == 0) {
      return json.substr(start, i - start + 1);
    }
  }
  return {};
}

}  // namespace

CatalogueServerProcess::CatalogueServerProcess(const std::filesystem::path& answerFile,
                                               const std::filesystem::path& logFile,
                                               const std::vector<std::string>& moreOptions)
    : log_(logFile) {
  auto out = logFile.parent_path() / (logFile.filename().string() + ".out");
  auto err = logFile.parent_path() / (logFile.filename().string() + ".err");
  std::vector<std::string> argv = {binary("vellumar-catalogue-server").string(), "--answer", answerFile.string(),
                                   "--port", "0", "--log", logFile.string()};
  argv.insert(argv.end(), moreOptions.begin(), moreOptions.end());
  pid_ = spawn(argv, out, err);
  // Both addresses come in one write.
  for (int i = 0; i < 200 && tapBase_.empty(); ++i) {
    std::ifstream in(out);
    std::getline(in, address_);
    std::getline(in, tapBase_);
    if (tapBase_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (address_.empty()) throw std::runtime_error("the catalogue server did not start: " + readFile(err));
}

CatalogueServerProcess::~CatalogueServerProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::vector<std::string> CatalogueServerProcess::requests() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

CliResult runCli(const std::vector<std::string>& arguments, std::optional<long> fileSizeLimit) {
  ScratchFolder capture;
  std::vector<std::string> argv = {binary("vellumar-cli").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int pid = fileSizeLimit ? spawnLimited(argv, capture.file("out"), capture.file("err"), *fileSizeLimit)
                          : spawn(argv, capture.file("out"), capture.file("err"));
  int status = 0;
  waitpid(pid, &status, 0);
  CliResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = readFile(capture.file("out"));
  result.errors = readFile(capture.file("err"));
  return result;
}

synthetic::FieldOptions smallFieldOptions() {
  synthetic::FieldOptions options;
  options.width = 320;
  options.height = 240;
  options.counts = {.solar = 25, .border = 2, .offImage = 2, .offColour = 3, .offMagnitude = 2, .crowded = 2};
  return options;
}

void writeMirrorSettings(const std::filesystem::path& programFolder, const std::string& mirrorAddress,
                         const std::vector<std::string>& moreLines) {
  std::string text = "[Vellumar]\n";
  for (int i = 2; i <= 9; ++i) text += "serverAddress" + std::to_string(i) + "=" + mirrorAddress + "\n";
  for (const std::string& line : moreLines) text += line + "\n";
  writeFile(programFolder / "VellNOMAD.ini", text);
}

std::optional<std::string> jsonStateValue(const std::string& json, const std::string& member) {
  std::string state = section(json, "state", '{', '}');
  std::string key = "\"" + member + "\": ";
  size_t at = state.find(key);
  if (at == std::string::npos) return std::nullopt;
  size_t start = at + key.size();
  if (state[start] == '"') return stringsIn(state.substr(start, state.find('\n', start) - start)).at(0);
  size_t end = state.find_first_of(",\n}", start);
  return state.substr(start, end - start);
}

double jsonNumber(const std::string& json, const std::string& member) {
  std::optional<std::string> value = jsonStateValue(json, member);
  EXPECT_TRUE(value.has_value()) << member;
  return value ? std::stod(*value) : std::nan("");
}

std::optional<std::string> jsonControlText(const std::string& json, const std::string& control) {
  std::string controls = section(json, "controls", '{', '}');
  size_t at = controls.find("\"" + control + "\": {\"text\": ");
  if (at == std::string::npos) return std::nullopt;
  std::vector<std::string> strings = stringsIn(controls.substr(at, controls.find('}', at) - at));
  return strings.size() >= 3 ? std::optional<std::string>(strings[2]) : std::nullopt;
}

namespace {

// Whether the control's entry of the report has `flag` true.
bool jsonControlFlag(const std::string& json, const std::string& control, const std::string& flag) {
  std::string controls = section(json, "controls", '{', '}');
  size_t at = controls.find("\"" + control + "\": {\"text\": ");
  if (at == std::string::npos) return false;
  const std::string entry = controls.substr(at, controls.find('}', at) - at);
  return entry.find("\"" + flag + "\": true") != std::string::npos;
}

}  // namespace

bool jsonControlEnabled(const std::string& json, const std::string& control) {
  return jsonControlFlag(json, control, "enabled");
}

bool jsonControlChecked(const std::string& json, const std::string& control) {
  return jsonControlFlag(json, control, "checked");
}

std::vector<std::vector<std::string>> jsonTable(const std::string& json) {
  std::string table = section(json, "table", '[', ']');
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    size_t open = line.find('[');
    if (open == std::string::npos || line.find("\"table\"") != std::string::npos) continue;
    rows.push_back(stringsIn(line.substr(open)));
  }
  return rows;
}

std::vector<std::string> jsonMessages(const std::string& json) {
  size_t start = json.find("\"messages\": [");
  size_t end = json.find("\n  \"questions\"", start);
  return stringsIn(json.substr(start + 12, end - start - 12));
}

std::vector<std::string> jsonQuestions(const std::string& json) {
  size_t start = json.find("\"questions\": [");
  size_t end = json.find("\n  \"controls\"", start);
  std::vector<std::string> strings = stringsIn(json.substr(start + 13, end - start - 13));
  std::vector<std::string> texts;
  for (size_t i = 0; i + 1 < strings.size(); ++i)
    if (strings[i] == "text") texts.push_back(strings[++i]);
  return texts;
}

}  // namespace vellumar::testing
