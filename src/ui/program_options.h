// What vellumar's command line asks before any window opens: --help prints
// the usage and --version the version, on standard output, and the program
// ends there with status 0 (no display is needed). Every other argument is
// a parameter of the started window, which shows it in a message.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellumar::ui {

// The text to print before ending, for the first --help or --version among
// the arguments (without the program's name); nothing when the window is to
// start.
std::optional<std::string> informationAsked(const std::vector<std::string>& arguments);

// "usage: vellumar [PARAMETER...]" and the lines of the two options, ending
// in "\n".
std::string programUsageText();

// "vellumar VERSION\n", the project's version.
std::string programVersionText();

}  // namespace vellumar::ui
