// Starting a program from a command line or an argument vector without a
// shell, waiting for it, reading its output and ending its whole group.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/process_launch.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

struct WordsCase {
  const char* name;
  std::string line;
  std::vector<std::string> words;
};

class CommandLineWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(CommandLineWords, SplitsAtBlanksOnly) {
  EXPECT_EQ(commandLineWords(GetParam().line), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineWords,
    ::testing::Values(WordsCase{"sextractor_run",
                                "extract /d/sum.fit,/d/r.fit -CATALOG_NAME r.txt",
                                {"extract", "/d/sum.fit,/d/r.fit", "-CATALOG_NAME", "r.txt"}},
                      WordsCase{"empty", "", {}}, WordsCase{"blanks_only", "   ", {}},
                      WordsCase{"repeated_and_outer_blanks", "  a   b ", {"a", "b"}},
                      WordsCase{"quotes_stay_in_the_word", "x \"a b\"", {"x", "\"a", "b\""}},
                      WordsCase{"shell_characters_are_plain", "x $(id);rm *|y", {"x", "$(id);rm", "*|y"}},
                      WordsCase{"tab_is_part_of_a_word", "x a\tb", {"x", "a\tb"}}),
    [](const auto& info) { return std::string(info.param.name); });

class RunAndWait : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
  }
  void TearDown() override { std::filesystem::current_path(previous); }

  // A program in the working folder that writes its arguments, one a line,
  // to args.txt and ends with the given status.
  void writeProgram(const std::string& name, int status) {
    writeFile(folder.file(name),
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\nexit " +
                  std::to_string(status) + "\n");
    std::filesystem::permissions(folder.file(name), std::filesystem::perms::owner_all);
  }

  ScratchFolder folder;
  std::filesystem::path previous;
};

TEST_F(RunAndWait, RunsTheProgramOfTheWorkingFolderWithTheWordsAsArguments) {
  writeProgram("extract", 0);
  int status = -1;
  EXPECT_EQ(runAndWait("extract a,b $(touch pwned) ;x -CATALOG_NAME r.txt", &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(folder.file("args.txt")), "a,b\n$(touch\npwned)\n;x\n-CATALOG_NAME\nr.txt\n");
  EXPECT_FALSE(std::filesystem::exists(folder.file("pwned")));
}

TEST_F(RunAndWait, PrefersTheWorkingFoldersProgramToThePath) {
  writeProgram("true", 7);
  int status = -1;
  EXPECT_EQ(runAndWait("true", &status), 0);
  EXPECT_EQ(status, 7);
}

TEST_F(RunAndWait, ReportsTheExitStatusButCountsTheRunAsEnded) {
  writeProgram("extract", 3);
  int status = -1;
  EXPECT_EQ(runAndWait("extract x", &status), 0);
  EXPECT_EQ(status, 3);
}

TEST_F(RunAndWait, FindsAProgramOnThePathWhenTheFolderHasNone) {
  int status = -1;
  EXPECT_EQ(runAndWait("true", &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(runAndWait("false", &status), 0);
  EXPECT_EQ(status, 1);
}

TEST_F(RunAndWait, TheWindowRunsWhileTheProgramWorks) {
  writeFile(folder.file("slow"), "#!/bin/sh\nsleep 0.4\nexit 5\n");
  std::filesystem::permissions(folder.file("slow"), std::filesystem::perms::owner_all);
  int calls = 0;
  int status = -1;
  EXPECT_EQ(runAndWait("slow", &status, [&calls] { ++calls; }), 0);
  EXPECT_EQ(status, 5);
  // About every 20 ms over 0.4 s, however slow the machine: a good many.
  EXPECT_GE(calls, 5);

  // A failure of the window's turn ends the wait only once the program has
  // ended: no child is left behind.
  EXPECT_THROW(runAndWait("slow", &status, [] { throw std::runtime_error("window gone"); }), std::runtime_error);
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(RunAndWait, AFailedStartGivesTheSystemsErrorNumber) {
  EXPECT_EQ(runAndWait("vellumar-no-such-program x"), ENOENT);
  EXPECT_EQ(runAndWait(""), EINVAL);
  writeFile(folder.file("extract"), "#!/bin/sh\nexit 0\n");  // not executable
  EXPECT_EQ(runAndWait("./extract"), EACCES);
}

TEST_F(RunAndWait, TheProgramInheritsNoOpenFilesOfOurs) {
  int file = ::open(folder.file("ours").c_str(), O_CREAT | O_WRONLY, 0600);  // no close-on-exec
  ASSERT_GE(file, 0);
  ASSERT_EQ(::dup2(file, 57), 57);
  writeFile(folder.file("probe"),
            "#!/bin/sh\nif [ -e /proc/$$/fd/57 ]; then echo open; else echo closed; fi > fd.txt\n");
  std::filesystem::permissions(folder.file("probe"), std::filesystem::perms::owner_all);
  EXPECT_EQ(runAndWait("probe"), 0);
  ::close(57);
  ::close(file);
  EXPECT_EQ(readFile(folder.file("fd.txt")), "closed\n");
}

TEST_F(RunAndWait, ASignalEndingTheProgramGivesStatusAbove128) {
  writeFile(folder.file("selfkill"), "#!/bin/sh\nkill -9 $$\n");
  std::filesystem::permissions(folder.file("selfkill"), std::filesystem::perms::owner_all);
  int status = -1;
  EXPECT_EQ(runAndWait("selfkill", &status), 0);
  EXPECT_EQ(status, 128 + 9);
}

TEST_F(RunAndWait, AStartedProgramRunsWhileTheCallerGoesOnAndStopsWithWhatItStarted) {
  writeProgram("extract", 3);
  StartedProcess quick;
  ASSERT_EQ(startProcess("extract x", quick), 0);
  int status = -1;
  for (int i = 0; i < 1000 && !quick.ended(status); ++i) {
    StartedProcess* const running[] = {&quick};
    waitForAnyEnd(running, 1, std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(quick.running());
  EXPECT_EQ(status, 3);

  // A program that started another and waits for it: stopping ends both.
  writeFile(folder.file("slow"), "#!/bin/sh\nsleep 60 & echo $! > child.txt\nwait\n");
  std::filesystem::permissions(folder.file("slow"), std::filesystem::perms::owner_all);
  StartedProcess slow;
  ASSERT_EQ(startProcess("slow", slow), 0);
  std::string child;
  for (int i = 0; i < 500 && child.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(folder.file("child.txt"));
    std::getline(in, child);
  }
  ASSERT_FALSE(child.empty());
  EXPECT_FALSE(slow.ended(status));
  slow.stopProcess();
  EXPECT_FALSE(slow.running());
  // Gone, or a zombie for its new parent to reap, soon after the signal.
  std::string stat;
  for (int i = 0; i < 200; ++i) {
    std::ifstream in("/proc/" + child + "/stat");
    stat.clear();
    std::getline(in, stat);
    if (stat.empty() || stat.find(") Z ") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << "still running: " << stat;

  StartedProcess missing;
  EXPECT_EQ(startProcess("vellumar-no-such-program", missing), ENOENT);
  EXPECT_FALSE(missing.running());
}

class StartProgram : public RunAndWait {
 protected:
  // Polls until the process has ended, reading its output; gives the status.
  int finish(StartedProcess& process, std::string& output) {
    int status = -1;
    for (int i = 0; i < 1000 && !process.ended(status); ++i) {
      process.waitForOutputOrEnd(std::chrono::milliseconds(20));
      process.readOutput(output);
    }
    while (process.readOutput(output) > 0) {
    }
    return status;
  }
};

TEST_F(StartProgram, PassesEachArgumentWholeInItsWorkingFolderAndCapturesItsOutput) {
  std::filesystem::create_directory(folder.file("work dir"));
  writeFile(folder.file("show"),
            "#!/bin/sh\npwd\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\necho err >&2\nexit 4\n");
  std::filesystem::permissions(folder.file("show"), std::filesystem::perms::owner_all);
  StartedProcess process;
  LaunchOptions options;
  options.workingFolder = folder.file("work dir");
  options.captureOutput = true;
  ASSERT_EQ(startProgram({folder.file("show").string(), "a b", "$(id)", "", "-x;y"}, options, process), 0);
  std::string output;
  EXPECT_EQ(finish(process, output), 4);
  EXPECT_EQ(output, folder.file("work dir").string() + "\n[a b]\n[$(id)]\n[]\n[-x;y]\nerr\n");
}

TEST_F(StartProgram, LooksOnThePathOnlyAndReportsAFailedStart) {
  // A program of the working folder's name is not taken: only PATH counts.
  writeProgram("vellumar-only-here", 0);
  StartedProcess process;
  EXPECT_EQ(startProgram({"vellumar-only-here"}, {}, process), ENOENT);
  EXPECT_FALSE(process.running());
  EXPECT_EQ(startProgram({}, {}, process), EINVAL);
  LaunchOptions nowhere;
  nowhere.workingFolder = folder.file("missing");
  EXPECT_EQ(startProgram({"true"}, nowhere, process), ENOENT);
  EXPECT_FALSE(process.running());
}

TEST_F(StartProgram, FindOnPathTakesTheFirstExecutableFileOfAnAbsoluteFolder) {
  for (const char* sub : {"a", "b", "c"}) std::filesystem::create_directory(folder.file(sub));
  writeFile(folder.file("a/tool"), "not executable");
  writeFile(folder.file("b/tool"), "#!/bin/sh\n");
  std::filesystem::permissions(folder.file("b/tool"), std::filesystem::perms::owner_all);
  std::filesystem::create_directory(folder.file("c/tool"));  // a folder of that name
  const std::string a = folder.file("a").string(), b = folder.file("b").string(), c = folder.file("c").string();
  EXPECT_EQ(findOnPath("tool", a + ":" + c + ":" + b), folder.file("b/tool"));
  EXPECT_EQ(findOnPath("tool", a + ":" + c), std::nullopt);
  // The working folder (an empty entry, a relative one) never counts.
  writeProgram("here", 0);
  EXPECT_EQ(findOnPath("here", "::.:b"), std::nullopt);
  EXPECT_EQ(findOnPath("b/tool", folder.path().string()), std::nullopt);
}

TEST_F(StartProgram, StopGroupEndsEveryProcessOfTheGroupEvenOnesIgnoringTheSignal) {
  // The program leaves a grandchild that ignores SIGTERM and outlives it.
  writeFile(folder.file("stubborn"),
            "#!/bin/sh\n(trap '' TERM; while :; do sleep 0.05; done) &\necho started\nwait\n");
  std::filesystem::permissions(folder.file("stubborn"), std::filesystem::perms::owner_all);
  StartedProcess process;
  LaunchOptions options;
  options.captureOutput = true;
  ASSERT_EQ(startProgram({folder.file("stubborn").string()}, options, process), 0);
  std::string output;
  for (int i = 0; i < 500 && output.find("started") == std::string::npos; ++i) {
    process.waitForOutputOrEnd(std::chrono::milliseconds(10));
    process.readOutput(output);
  }
  const pid_t group = process.processGroup();
  ASSERT_TRUE(processGroupRunning(group));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(process.stopGroup(std::chrono::milliseconds(200)));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_FALSE(process.running());
  EXPECT_FALSE(processGroupRunning(group));
  EXPECT_TRUE(process.stopGroup(std::chrono::milliseconds(200)));  // nothing left to stop
}

}  // namespace
}  // namespace vellumar
