// vellumar-cli's options as one table: each row names an option, the
// argument it takes and the values it accepts, what it does, and its line of
// the usage text. The command-line reader, the session and --help all work
// from this table; a new option is one more row. It is the headless front
// end's binding table: its actions press the controls by their names
// (Button3, Edit1, ...) and run the commands named for what they do
// (calibrateImage, askAndChooseRedImages, ...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace vellumar::cli {

struct Session;

// What an option takes after its name.
enum class Takes {
  nothing,  // a flag
  word,     // one of `words`
  number,   // a whole decimal number from `min` to `max`
  text,     // any text that `check` accepts
  path,     // one file path
  paths,    // one or more paths: the arguments up to the next option
  folder,   // the path of an existing folder
};

struct Argument {
  Takes takes = Takes::nothing;
  std::string name;                // in the usage text: "N", "PATH", "CONTROL=TEXT"
  std::vector<std::string> words;  // Takes::word: the accepted words, in usage order
  int64_t min = 0;                 // Takes::number: the accepted range, both ends included
  int64_t max = 0;
  // Takes::text: the error text for a value it refuses, empty when accepted.
  std::string (*check)(const std::string& value) = nullptr;
};

struct ActionRow {
  std::string name;  // "--red"
  Argument argument;
  std::string help;  // the usage line after the option and its argument
  // A window action, applied in order on the started window. Its values have
  // passed the argument's checks.
  void (*apply)(Session& session, const Action& action) = nullptr;
  // A setting of the run itself, taken while the command line is read; gives
  // an error text, or empty when accepted.
  std::string (*configure)(Options& options, const Action& action) = nullptr;
};

// Every option, in the order of the usage text.
const std::vector<ActionRow>& actionTable();

// The row of an option name ("--red"); null for an unknown name.
const ActionRow* findAction(std::string_view name);

}  // namespace vellumar::cli
