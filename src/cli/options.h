// The command line of vellumar-cli: one action per window action, applied in
// the order given.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellumar::cli {

struct Action {
  std::string option;              // "--red", "--calibrate", ...
  std::vector<std::string> values;  // its arguments (several for --rgb)
};

struct Options {
  std::optional<std::string> folder;  // --folder: the program's folder
  bool json = false;
  bool saveSettings = false;
  std::vector<Action> actions;  // everything else, in order
};

// Parses the arguments (without the program name). On bad usage returns
// nothing and sets `error` to a one-line explanation.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// The usage text.
std::string usageText();

}  // namespace vellumar::cli
