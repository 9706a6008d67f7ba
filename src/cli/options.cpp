#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "cli/action_table.h"

namespace vellumar::cli {

namespace {

bool isOption(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

std::string joined(const std::vector<std::string>& words, const char* separator) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

// The accepted range of a number, as the usage text and the errors say it.
std::string rangeText(const Argument& argument) {
  return argument.name + " from " + std::to_string(argument.min) + " to " + std::to_string(argument.max);
}

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

// Checks one value of `row` and records it in `action`; the error text, or
// empty when the value is accepted.
std::string takeValue(const ActionRow& row, const std::string& value, Action& action) {
  const Argument& argument = row.argument;
  switch (argument.takes) {
    case Takes::nothing:
      break;
    case Takes::word: {
      auto found = std::find(argument.words.begin(), argument.words.end(), value);
      if (found == argument.words.end())
        return "bad value for " + row.name + ": " + value + " (" + joined(argument.words, "|") + ")";
      action.choice = static_cast<size_t>(found - argument.words.begin());
      break;
    }
    case Takes::number: {
      int64_t n = 0;
      const char* end = value.data() + value.size();
      auto [stop, ec] = std::from_chars(value.data(), end, n);
      if (value.empty() || stop != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return row.name + " needs a whole number " + argument.name + ", not \"" + value + "\"";
      if (ec == std::errc::result_out_of_range || n < argument.min || n > argument.max)
        return row.name + " " + value + " is out of range (" + rangeText(argument) + ")";
      action.number = n;
      break;
    }
    case Takes::text:
      if (argument.check) {
        if (std::string error = argument.check(value); !error.empty()) return error;
      }
      break;
    case Takes::path:
    case Takes::paths:
      action.values.push_back(absolutePath(value));
      return {};
    case Takes::folder: {
      std::error_code ec;
      const std::string absolute = absolutePath(value);
      if (!std::filesystem::is_directory(absolute, ec)) return row.name + " " + value + " is not a folder";
      action.values.push_back(absolute);
      return {};
    }
  }
  action.values.push_back(value);
  return {};
}

}  // namespace

std::string optionSynopsis(const ActionRow& row) {
  const Argument& argument = row.argument;
  if (argument.takes == Takes::nothing) return row.name;
  if (argument.takes == Takes::word) return row.name + " " + joined(argument.words, "|");
  return row.name + " " + argument.name;
}

std::string optionHelp(const ActionRow& row) {
  if (row.argument.takes == Takes::number) return row.help + " (" + rangeText(row.argument) + ")";
  return row.help;
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  error.clear();
  for (size_t i = 0; i < args.size() && !options.help && !options.version; ++i) {
    const ActionRow* row = findAction(args[i]);
    if (!row) {
      error = "unknown option " + args[i];
      return std::nullopt;
    }
    Action action{row, {}, 0, 0};
    const Takes takes = row->argument.takes;
    if (takes == Takes::paths) {
      while (error.empty() && i + 1 < args.size() && !isOption(args[i + 1]))
        error = takeValue(*row, args[++i], action);
      if (error.empty() && action.values.empty()) error = row->name + " needs " + row->argument.name;
    } else if (takes != Takes::nothing) {
      if (i + 1 >= args.size()) {
        error = row->name + " needs " + optionSynopsis(*row).substr(row->name.size() + 1);
        return std::nullopt;
      }
      error = takeValue(*row, args[++i], action);
    }
    if (error.empty() && row->configure) error = row->configure(options, action);
    if (!error.empty()) return std::nullopt;
    if (row->apply) options.actions.push_back(std::move(action));
  }
  return options;
}

std::string usageText() {
  size_t width = 0;
  for (const ActionRow& row : actionTable()) width = std::max(width, optionSynopsis(row).size());
  std::string text =
      "usage: vellumar-cli [OPTION...]\n"
      "Each option is a setting of the run or one user action on the main window,\n"
      "applied in the order given:\n";
  for (const ActionRow& row : actionTable()) {
    std::string line = "  " + optionSynopsis(row);
    line.append(width + 5 - line.size(), ' ');
    text += line + optionHelp(row) + "\n";
  }
  text +=
      "Exit status: 0 when the last calibration produced a result (or none was asked),\n"
      "1 when it failed, 2 for bad usage.\n";
  return text;
}

std::string usageHint() { return "Try 'vellumar-cli --help' for the list of options.\n"; }

std::string versionText() { return std::string("vellumar-cli ") + VELLUMAR_VERSION + "\n"; }

}  // namespace vellumar::cli
