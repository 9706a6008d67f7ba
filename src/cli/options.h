// The command line of vellumar-cli, read against the action table
// (cli/action_table.h): one option per window action, applied in the order
// given, plus the settings of the run itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumar::cli {

struct ActionRow;

// One option as read from the command line.
struct Action {
  const ActionRow* row = nullptr;   // its row of the action table
  std::vector<std::string> values;  // its arguments; paths made absolute
  int64_t number = 0;               // a number argument's value
  size_t choice = 0;                // a word argument: the word's place in the accepted list
};

struct Options {
  std::optional<std::string> folder;  // --folder: the program's folder, absolute
  bool json = false;                  // --json: the report as JSON
  bool saveSettings = false;          // --save-settings: write the settings file at the end
  bool help = false;                  // --help: print the usage and nothing else
  bool version = false;               // --version: print the version and nothing else
  std::vector<Action> actions;        // the window actions, in order
};

// Reads the arguments (without the program name) in order. Every value is
// checked here: accepted words, numbers and their ranges, control names, and
// that a folder exists; relative paths are made absolute against the current
// folder. Reading stops at --help or --version. On bad usage returns nothing
// and sets `error` to a one-line explanation.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// The usage text, one line per row of the action table, ending in "\n".
std::string usageText();

// An option with its argument as the usage text shows it ("--mirror N",
// "--method classic|sextractor|relaxed"), and its help, with the accepted
// range of a number ("... (N from 1 to 8)").
std::string optionSynopsis(const ActionRow& row);
std::string optionHelp(const ActionRow& row);

// The line after a usage error that points at --help.
std::string usageHint();

// "vellumar-cli VERSION\n", the project's version.
std::string versionText();

}  // namespace vellumar::cli
