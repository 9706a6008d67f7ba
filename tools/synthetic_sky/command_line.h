// The command line of vellumar-synthetic-sky, parsed without side effects
// (but for reading the index file of --stars-from-index).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "synthetic_sky.h"

namespace vellumar::synthetic {

struct CommandLine {
  FieldOptions options;
  std::filesystem::path folder;
  bool help = false;
};

// Parses the arguments after the program name. Throws std::invalid_argument
// with a message naming the offending option or value, std::runtime_error
// when the index file of --stars-from-index cannot be read.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage text printed by --help and after a usage error.
std::string usageText();

// The summary printed after a field was written: one "name value" pair per
// line (paths, factors, star counts by kind).
std::string summaryText(const SyntheticField& field);

}  // namespace vellumar::synthetic
