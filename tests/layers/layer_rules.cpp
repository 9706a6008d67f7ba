#include "layer_rules.h"

#include <fstream>
#include <map>
#include <optional>

namespace vellumar::testing {

namespace {

// Front ends -> run -> subsystems -> primitives -> images -> core.
const std::map<std::string, int>& layerTable() {
  static const std::map<std::string, int> table = {
      {"core", 0},       {"fits", 1},       {"astrometry", 2},  {"catalogue", 2},
      {"photometry", 3}, {"sextractor", 3}, {"calibration", 3}, {"selection", 3},
      {"platesolve", 3}, {"run", 4},        {"ui", 5},          {"cli", 5},
  };
  return table;
}

// The header named by an #include line and its delimiter ('"' or '<'), or
// nothing for any other line.
std::optional<std::pair<char, std::string>> includedHeader(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return std::nullopt;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return std::nullopt;
  const char close = line[i] == '"' ? '"' : '>';
  const std::size_t end = line.find(close, i + 1);
  if (end == std::string::npos) return std::nullopt;
  return std::make_pair(line[i], line.substr(i + 1, end - i - 1));
}

std::string topFolder(const std::filesystem::path& relative) {
  return relative.begin() == relative.end() ? std::string() : relative.begin()->string();
}

}  // namespace

int layerOf(const std::string& folder) {
  const auto found = layerTable().find(folder);
  return found == layerTable().end() ? -1 : found->second;
}

std::vector<LayerViolation> findLayerViolations(const std::filesystem::path& sourceRoot) {
  std::vector<LayerViolation> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::filesystem::path relative = entry.path().lexically_relative(sourceRoot);
    const std::string folder = topFolder(relative);
    const int layer = layerOf(folder);
    if (layer < 0 && relative.has_parent_path())
      found.push_back({relative, 0, "", "folder \"" + folder + "\" has no layer"});
    std::ifstream in(entry.path());
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
      ++lineNumber;
      const auto included = includedHeader(text);
      if (!included) continue;
      const auto& [delimiter, header] = *included;
      if (delimiter == '<') {
        if (header.rfind('Q', 0) == 0 && folder != "ui")
          found.push_back({relative, lineNumber, header, "Qt outside ui"});
        continue;
      }
      const std::string target = topFolder(std::filesystem::path(header));
      if (header.find('/') == std::string::npos || target == folder) continue;
      const int targetLayer = layerOf(target);
      if (targetLayer < 0)
        found.push_back({relative, lineNumber, header, "folder \"" + target + "\" has no layer"});
      else if (layer >= 0 && targetLayer >= layer)
        found.push_back({relative, lineNumber, header,
                         folder + " (layer " + std::to_string(layer) + ") may not use " + target +
                             " (layer " + std::to_string(targetLayer) + ")"});
    }
  }
  return found;
}

}  // namespace vellumar::testing
