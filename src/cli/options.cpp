#include "cli/options.h"

#include <set>

namespace vellumar::cli {

namespace {

// Options that take exactly one value, and the values they accept (empty: any).
struct OneValue {
  const char* name;
  std::set<std::string> accepted;
};

const std::vector<OneValue>& oneValueOptions() {
  static const std::vector<OneValue> options = {
      {"--method", {"classic", "sextractor", "relaxed"}},
      {"--mirror", {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"--grid", {"5", "7", "10", "14", "20"}},
      {"--aperture", {"auto", "3", "5", "7", "9", "11"}},
      {"--photometry", {"local", "centers"}},
      {"--set", {}},
      {"--check", {}},
      {"--red", {}},
      {"--green", {}},
      {"--blue", {}},
      {"--wcs", {}},
      {"--answer", {"yes", "no"}},
      {"--toggle", {}},
      {"--sort", {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"--reference", {"red", "green", "blue"}},
  };
  return options;
}

const std::set<std::string> flagOptions = {"--calibrate", "--remove-outliers", "--nomad"};

bool isOption(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

}  // namespace

std::string usageText() {
  return "usage: vellumar-cli [--folder DIR] [actions...] [--json] [--save-settings]\n"
         "Each action is one user action on the main window, applied in order:\n"
         "  --method classic|sextractor|relaxed   the Calibration Method menu\n"
         "  --mirror N                            the N-th Server menu entry (1..8)\n"
         "  --grid 5|7|10|14|20                   the GridSize menu\n"
         "  --aperture auto|3|5|7|9|11            the ApertureSize menu\n"
         "  --photometry local|centers            the Photometry Method menu\n"
         "  --set CONTROL=TEXT                    type TEXT into an edit field\n"
         "  --check CONTROL=on|off                tick or clear flipForPixInsight or forcePixInsight\n"
         "  --red|--green|--blue|--wcs PATH       double-click the field and choose PATH\n"
         "  --rgb PATH...                         choose several files at once in the red field\n"
         "  --answer yes|no                       the answer to the next question (default no)\n"
         "  --calibrate                           \"Calibrate Image\"\n"
         "  --remove-outliers, --nomad            \"Remove Outliers\", the NOMAD adjustment button\n"
         "  --toggle ROW                          double-click a star's use flag\n"
         "  --sort COLUMN                         double-click a cell of a column (1..8)\n"
         "  --reference red|green|blue            double-click a factor label\n"
         "  --json                                print the window as JSON\n"
         "  --save-settings                       write the settings file at the end\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--folder") {
      if (i + 1 >= args.size()) {
        error = "--folder needs a folder";
        return std::nullopt;
      }
      if (!options.actions.empty()) {
        error = "--folder must come before every action";
        return std::nullopt;
      }
      options.folder = args[++i];
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--save-settings") {
      options.saveSettings = true;
    } else if (flagOptions.count(arg)) {
      options.actions.push_back({arg, {}});
    } else if (arg == "--rgb") {
      Action action{arg, {}};
      while (i + 1 < args.size() && !isOption(args[i + 1])) action.values.push_back(args[++i]);
      if (action.values.empty()) {
        error = "--rgb needs at least one file";
        return std::nullopt;
      }
      options.actions.push_back(std::move(action));
    } else {
      const OneValue* found = nullptr;
      for (const OneValue& o : oneValueOptions())
        if (arg == o.name) found = &o;
      if (!found) {
        error = "unknown option " + arg;
        return std::nullopt;
      }
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (!found->accepted.empty() && !found->accepted.count(value)) {
        error = "bad value for " + arg + ": " + value;
        return std::nullopt;
      }
      if ((arg == "--set" || arg == "--check") && value.find('=') == std::string::npos) {
        error = arg + " needs CONTROL=VALUE";
        return std::nullopt;
      }
      if (arg == "--toggle" && value.find_first_not_of("0123456789") != std::string::npos) {
        error = "--toggle needs a row number";
        return std::nullopt;
      }
      options.actions.push_back({arg, {value}});
    }
  }
  return options;
}

}  // namespace vellumar::cli
