#include "ui/program_options.h"

namespace vellumar::ui {

std::optional<std::string> informationAsked(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help") return programUsageText();
    if (argument == "--version") return programVersionText();
  }
  return std::nullopt;
}

std::string programUsageText() {
  return "usage: vellumar [PARAMETER...]\n"
         "Opens the colour calibration window; each parameter is shown in a message\n"
         "once the window is up.\n"
         "  --help        print this text and exit\n"
         "  --version     print the version and exit\n"
         "The calibration without the window: vellumar-cli --help.\n";
}

std::string programVersionText() { return std::string("vellumar ") + VELLUMAR_VERSION + "\n"; }

}  // namespace vellumar::ui
