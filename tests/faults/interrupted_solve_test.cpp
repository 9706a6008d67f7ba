// Ctrl-C while vellumar-cli solves a plate: astrometry.net runs in a process
// group of its own, which a terminal's interrupt does not reach; the program
// cancels the solve as the window's Cancel does, so that solve-field and
// every process it started are gone within a second, says so, and applies
// no further action.
#include <gtest/gtest.h>

#include <thread>

#include "cli/cli_harness.h"
#include "cli_process.h"
#include "solve_fixture.h"

namespace vellumar::testing {
namespace {

using namespace std::chrono_literals;

TEST(InterruptedSolve, CtrlCCancelsTheSolveAndEndsAstrometryNetWithinASecond) {
  // Invented stars at 15 arc seconds a pixel: Debian's Tycho-2 index files
  // suit the size but know none of them, so the blind solve goes on.
  synthetic::FieldOptions options;
  options.width = 1200;
  options.height = 900;
  options.pixelScale = 15.0;
  options.withoutSolution = true;
  ScratchFolder images, program;
  const synthetic::SyntheticField field = synthetic::generateField(options, images.path());
  const std::string runs = program.file("plate-solve").string();
  CliProcess cli({"--folder", program.path().string(), "--red", field.red.string(), "--green",
                  field.green.string(), "--blue", field.blue.string(), "--solve", "--calibrate", "--json"});
  // astrometry-engine at work for a moment (its command line names the
  // run's folder), then the interrupt.
  const auto started = std::chrono::steady_clock::now();
  std::set<pid_t> groups;
  while (groups.empty() && std::chrono::steady_clock::now() - started < 20s) {
    std::this_thread::sleep_for(50ms);
    groups = groupsNaming(runs);
  }
  ASSERT_EQ(groups.size(), 1u) << "solve-field did not start";
  std::this_thread::sleep_for(1500ms);
  ASSERT_FALSE(groupsNaming(runs).empty()) << "the solve ended before the interrupt";
  const auto interrupted = std::chrono::steady_clock::now();
  cli.interrupt();
  ASSERT_TRUE(cli.waitFor(30s));
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_LT(ended - interrupted, 1s);
  EXPECT_TRUE(groupsNaming(runs).empty());
  EXPECT_TRUE(std::filesystem::is_empty(runs));
  EXPECT_EQ(cli.exitStatus, 1) << cli.errors;
  const std::vector<std::string> messages = jsonMessages(cli.output);
  ASSERT_FALSE(messages.empty()) << cli.output;
  EXPECT_EQ(messages.back(), "The plate solve was cancelled.");
  // --calibrate was not applied: the result area as the window starts.
  EXPECT_EQ(jsonControlText(cli.output, "starsUsed"), "");
  EXPECT_EQ(jsonControlText(cli.output, "Edit5"), "Double click to select image");
}

}  // namespace
}  // namespace vellumar::testing
