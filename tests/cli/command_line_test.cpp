// vellumar-cli's command line: bad usage, --help and --version, and the
// ends of the accepted ranges, through the real executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/action_table.h"
#include "cli/cli_harness.h"
#include "support/process_run.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::CliResult;
using testing::Scene;
using testing::ScratchFolder;

struct BadUsage {
  std::vector<std::string> args;
  std::string error;  // the explanation on standard error
};

// Bad usage is found before the window starts: nothing runs, nothing is
// printed on standard output, and the settings file is not written even when
// --save-settings came before the bad option.
TEST(CommandLine, BadUsageIsExitStatusTwoBeforeAnyAction) {
  ScratchFolder program;
  const std::vector<BadUsage> cases = {
      {{"--toggle", "99999999999"}, "--toggle 99999999999 is out of range (ROW from 0 to 2147483647)"},
      {{"--toggle", "2147483648"}, "--toggle 2147483648 is out of range (ROW from 0 to 2147483647)"},
      {{"--toggle", "-1"}, "--toggle -1 is out of range (ROW from 0 to 2147483647)"},
      {{"--toggle", "1x"}, "--toggle needs a whole number ROW, not \"1x\""},
      {{"--toggle", ""}, "--toggle needs a whole number ROW, not \"\""},
      {{"--toggle", "+3"}, "--toggle needs a whole number ROW, not \"+3\""},
      {{"--mirror", "0"}, "--mirror 0 is out of range (N from 1 to 8)"},
      {{"--mirror", "9"}, "--mirror 9 is out of range (N from 1 to 8)"},
      {{"--sort", "9"}, "--sort 9 is out of range (COLUMN from 1 to 8)"},
      {{"--grid", "12"}, "bad value for --grid: 12 (5|7|10|14|20)"},
      {{"--method", "manual"}, "bad value for --method: manual (classic|sextractor|relaxed)"},
      {{"--no-such-option"}, "unknown option --no-such-option"},
      {{"--red"}, "--red needs PATH"},
      {{"--rgb", "--calibrate"}, "--rgb needs PATH..."},
      {{"--set", "noEquals"}, "--set needs CONTROL=TEXT"},
      {{"--set", "rFact=2"}, "--set: rFact is not an edit field"},
      {{"--check", "forcePixInsight=maybe"},
       "--check needs flipForPixInsight, forcePixInsight or TryOtherMirrors1 =on|off"},
      {{"--check", "Edit1=on"},
       "--check needs flipForPixInsight, forcePixInsight or TryOtherMirrors1 =on|off"},
      {{"--folder", "/no/such/dir"}, "--folder /no/such/dir is not a folder"},
      {{"--min-mag"}, "--min-mag needs MAG"},
      {{"--bv", "0.6"}, "--bv needs MIN:MAX, not \"0.6\""},
      {{"--vr", "0.2:0.4:0.6"}, "--vr needs MIN:MAX, not \"0.2:0.4:0.6\""},
      {{"--nomad-constants", "0,93,0,88"}, "--nomad-constants needs G,B, not \"0,93,0,88\""},
      {{"--calibrate", "--folder", "/tmp"}, "--folder must come before every action"},
  };
  for (const BadUsage& c : cases) {
    std::vector<std::string> args = {"--folder", program.path().string(), "--save-settings", "--set",
                                     "edMinMag=12"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult run = testing::runCli(args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              "vellumar-cli: " + c.error + "\nTry 'vellumar-cli --help' for the list of options.\n");
    EXPECT_FALSE(std::filesystem::exists(program.file("VellNOMAD.ini")));
  }
}

TEST(CommandLine, HelpAndVersionPrintOnStandardOutputAndStopThere) {
  ScratchFolder program;
  // Whatever follows --help or --version is not read, and no window starts.
  CliResult help =
      testing::runCli({"--folder", program.path().string(), "--help", "--grid", "12", "--save-settings"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.errors, "");
  EXPECT_EQ(help.output.rfind("usage: vellumar-cli", 0), 0u) << help.output;
  for (const char* line : {"\n  --toggle ROW ", "\n  --mirror N ", "\n  --version "})
    EXPECT_NE(help.output.find(line), std::string::npos) << line;
  EXPECT_NE(help.output.find("(N from 1 to 8)"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(program.file("VellNOMAD.ini")));

  CliResult version = testing::runCli({"--version", "--no-such-option"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.errors, "");
  EXPECT_EQ(version.output, std::string("vellumar-cli ") + VELLUMAR_VERSION + "\n");

  // A bad option before --help is still bad usage.
  EXPECT_EQ(testing::runCli({"--grid", "12", "--help"}).exitStatus, 2);
}

// --help and the manual page are both made from the action table: each
// names every option, the manual page as man shows it to a reader.
TEST(CommandLine, EveryOptionOfTheActionTableIsInHelpAndInTheManualPage) {
  CliResult help = testing::runCli({"--help"});
  ASSERT_EQ(help.exitStatus, 0);
  testing::RunResult page = testing::runProgram(
      {"/usr/bin/env", "MANWIDTH=80", "LC_ALL=C.UTF-8", "/usr/bin/man", "-l", VELLUMAR_CLI_MAN_PAGE});
  ASSERT_EQ(page.status, 0) << page.output;
  ASSERT_NE(page.output.find("OPTIONS"), std::string::npos) << page.output;
  const std::string options = page.output.substr(page.output.find("OPTIONS"));
  ASSERT_GE(cli::actionTable().size(), 26u);
  for (const cli::ActionRow& row : cli::actionTable()) {
    SCOPED_TRACE(row.name);
    // In --help: the option with its argument at the start of its line.
    EXPECT_NE(help.output.find("\n  " + cli::optionSynopsis(row) + " "), std::string::npos);
    // In the page: the option with its argument as the tag of a paragraph,
    // then its help.
    const size_t tag = options.find("\n       " + cli::optionSynopsis(row));
    ASSERT_NE(tag, std::string::npos);
    // The help's first word within this option's paragraph, before the next
    // option's tag (help lines are indented further).
    const std::string firstWord = row.help.substr(0, row.help.find(' '));
    const size_t next = options.find("\n       -", tag + 1);
    EXPECT_LT(options.find(firstWord, tag + row.name.size()), next);
  }
}

// An option in the users' words and the same typing by control names.
struct SameTyping {
  const char* name;
  std::vector<std::string> named;
  std::vector<std::string> byControl;
  bool afterTheFiles;  // typed once the files are chosen (they set the dead zone and the WCS field)
};

// Each field option is the same action as --set: the same report, byte for
// byte, the same notes and exit status, after a calibration of a small field.
TEST(CommandLine, TheFieldOptionsTypeAsSetDoes) {
  const Scene scene(testing::smallFieldOptions());
  const std::vector<SameTyping> cases = {
      {"minMag", {"--min-mag", "16.5"}, {"--set", "edMinMag=16.5"}, false},
      {"maxMag", {"--max-mag", "18.5"}, {"--set", "edMaxMag=18.5"}, false},
      {"maxMagNotANumber", {"--max-mag", "abc"}, {"--set", "edMaxMag=abc"}, false},
      {"minFlux", {"--min-flux", "80"}, {"--set", "minStar=80"}, false},
      {"deadZone", {"--dead-zone", "30"}, {"--set", "deadZone=30"}, true},
      {"deadZoneNotANumber", {"--dead-zone", "abc"}, {"--set", "deadZone=abc"}, true},
      {"bv", {"--bv", "0.55:0.75"}, {"--set", "bvMin=0.55", "--set", "bvMax=0.75"}, false},
      {"bvWithoutMin", {"--bv", ":0.75"}, {"--set", "bvMin=", "--set", "bvMax=0.75"}, false},
      {"vr", {"--vr", "0.1:0.7"}, {"--set", "vrMin=0.1", "--set", "vrMax=0.7"}, false},
      {"nomadConstants",
       {"--nomad-constants", "0.9,0.8"},
       {"--set", "grnConstant=0.9", "--set", "blueConstant=0.8"},
       false},
      {"redField", {"--red-field", "/nowhere/r.fit"}, {"--set", "Edit1=/nowhere/r.fit"}, true},
      {"greenField", {"--green-field", ""}, {"--set", "Edit2="}, true},
      {"blueField", {"--blue-field", "b.fit"}, {"--set", "Edit3=b.fit"}, true},
      {"wcsFieldEmptied", {"--wcs-field", ""}, {"--set", "Edit5="}, true},
      {"useRedFile", {"--use-red-file"}, {"--set", "Edit5=Using Red File"}, true},
  };
  const CliResult plain = scene.calibrate();
  ASSERT_EQ(plain.exitStatus, 0) << plain.errors;
  for (const SameTyping& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&](const std::vector<std::string>& typing) {
      return c.afterTheFiles ? scene.calibrate({}, {}, typing) : scene.calibrate(typing);
    };
    const CliResult named = run(c.named);
    const CliResult byControl = run(c.byControl);
    EXPECT_EQ(named.output, byControl.output);
    EXPECT_EQ(named.errors, byControl.errors);
    EXPECT_EQ(named.exitStatus, byControl.exitStatus);
    // The typing shows in the report.
    EXPECT_NE(named.output, plain.output);
  }
}

struct Accepted {
  std::vector<std::string> args;
  std::string member;  // a state member of the report
  std::string value;
};

// The ends of each range are accepted and reach the window; --mirror counts
// the Server menu in its own order (the last entry is UKIRT, serverIndex 9).
TEST(CommandLine, TheEndsOfEachRangeReachTheWindow) {
  const std::vector<Accepted> cases = {
      {{"--mirror", "1"}, "serverIndex", "2"},     {{"--mirror", "8"}, "serverIndex", "9"},
      {{"--mirror", "4"}, "serverLoc", "4"},       {{"--grid", "20"}, "GridSize", "20"},
      {{"--aperture", "11"}, "ApertureSize", "5"}, {{"--toggle", "2147483647"}, "starsUsedCount", "0"},
      {{"--toggle", "0"}, "starsUsedCount", "0"},  {{"--sort", "8"}, "starsUsedCount", "0"},
  };
  for (const Accepted& c : cases) {
    ScratchFolder program;
    std::vector<std::string> args = {"--folder", program.path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--json");
    CliResult run = testing::runCli(args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(testing::jsonStateValue(run.output, c.member), c.value);
  }
}

}  // namespace
}  // namespace vellumar
