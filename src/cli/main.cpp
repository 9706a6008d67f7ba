// vellumar-cli: the calibration without the window. Each option is one user
// action on the main window, applied in order; the final window is printed.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/session.h"
#include "cli/window_report.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "core/program_folders.h"

int main(int argc, char** argv) {
  using namespace vellumar;
  // A write beyond a file-size limit (ulimit -f) fails with its reason
  // ("File too large"), reported like a full disk, rather than ending the
  // program half way through a save.
  std::signal(SIGXFSZ, SIG_IGN);
  // File paths are taken from the folder the command was started in, before
  // the settings file may change the working folder: the reader makes them
  // absolute.
  std::string error;
  std::optional<cli::Options> options = cli::parseOptions({argv + 1, argv + argc}, error);
  if (!options) {
    std::cerr << "vellumar-cli: " << error << "\n" << cli::usageHint();
    return 2;
  }
  if (options->help) {
    std::cout << cli::usageText();
    return 0;
  }
  if (options->version) {
    std::cout << cli::versionText();
    return 0;
  }

  // The window's folders: beside the executable when it can be written,
  // otherwise the user's own; --folder puts everything in one folder.
  CalibrationState state;
  ProgramFolders folders = findProgramFolders(executableFolder(argv[0]));
  state.folders.shippedFolder = folders.shipped;
  state.folders.programFolder = folders.work;
  state.folders.settingsFolder = folders.settings;
  if (options->folder) {
    state.folders.programFolder = *options->folder;
    state.folders.settingsFolder.clear();
  }

  HeadlessUi ui;
  cli::SessionResult result = cli::runSession(state, ui, *options);
  if (options->json) cli::printJsonReport(std::cout, state, ui);
  else cli::printTextReport(std::cout, state, ui);
  for (const std::string& note : result.notes) std::cerr << "vellumar-cli: " << note << "\n";
  // A calibration asked for has failed whenever the window ends without
  // factors, whatever step left them out; so has a run whose asked-for save
  // did not write its files, or whose asked-for plate solve failed.
  const bool failed = (result.calibrationAsked && !(result.lastCalibrationSucceeded && result.factorsShown)) ||
                      result.saveFailed || result.solveFailed;
  return failed ? 1 : 0;
}
