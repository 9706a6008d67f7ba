// vellumar-cli: the calibration without the window. Each option is one user
// action on the main window, applied in order; the final window is printed.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/session.h"
#include "cli/window_report.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"

namespace {

std::filesystem::path executableFolder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vellumar;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<cli::Options> options = cli::parseOptions(args, error);
  if (!options) {
    std::cerr << "vellumar-cli: " << error << "\n" << cli::usageText();
    return 2;
  }

  // File paths are taken from the folder the command was started in, before
  // the settings file may change the working folder.
  for (cli::Action& action : options->actions) {
    if (action.option == "--red" || action.option == "--green" || action.option == "--blue" ||
        action.option == "--wcs" || action.option == "--rgb") {
      for (std::string& path : action.values) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        if (!ec) path = absolute.string();
      }
    }
  }

  CalibrationState state;
  state.shippedFolder = executableFolder(argv[0]);
  state.programFolder = state.shippedFolder;
  if (options->folder) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(*options->folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
      std::cerr << "vellumar-cli: --folder " << *options->folder << " is not a folder\n";
      return 2;
    }
    state.programFolder = folder;
  }

  HeadlessUi ui;
  cli::SessionResult result = cli::runSession(state, ui, *options, error);
  if (options->json) cli::printJsonReport(std::cout, state, ui);
  else cli::printTextReport(std::cout, state, ui);
  for (const std::string& note : result.notes) std::cerr << "vellumar-cli: " << note << "\n";
  if (!error.empty()) {
    std::cerr << "vellumar-cli: " << error << "\n";
    return 2;
  }
  return result.calibrationAsked && !result.lastCalibrationSucceeded ? 1 : 0;
}
