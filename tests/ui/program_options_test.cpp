// vellumar --help and --version, through the real executable: they print on
// standard output and end with status 0 before any window, so that they work
// without a display (the toolkit, asked for an X display that is not there,
// would end the program with an error).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process_run.h"
#include "ui/program_options.h"

namespace vellumar::testing {
namespace {

struct Asked {
  const char* name;
  std::vector<std::string> arguments;
  std::string printed;
};

TEST(ProgramOptions, HelpAndVersionPrintAndEndWithoutADisplay) {
  const std::string program = std::string(VELLUMAR_BINARY_DIR) + "/bin/vellumar";
  const std::string usage = ui::programUsageText();
  const std::string version = std::string("vellumar ") + VELLUMAR_VERSION + "\n";
  const std::vector<Asked> cases = {
      {"help", {"--help"}, usage},
      {"version", {"--version"}, version},
      // The first of the two wins, wherever it stands among the parameters.
      {"afterAParameter", {"red.fit", "--version", "--help"}, version},
      {"helpFirst", {"--help", "--version"}, usage},
  };
  for (const Asked& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> command = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                        "QT_QPA_PLATFORM=xcb", program};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const RunResult run = runProgram(command);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, c.printed);  // standard error says nothing
  }
  EXPECT_EQ(usage.rfind("usage: vellumar [PARAMETER...]\n", 0), 0u);
  for (const char* line : {"\n  --help ", "\n  --version "}) EXPECT_NE(usage.find(line), std::string::npos) << line;

  // Without them the toolkit starts, and finds no display: the proof that
  // the cases above ended before it.
  const RunResult window = runProgram({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                       "QT_QPA_PLATFORM=xcb", program, "red.fit"});
  EXPECT_NE(window.status, 0) << window.output;
}

}  // namespace
}  // namespace vellumar::testing
