#include "sextractor/seeing_estimate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "core/number_text.h"

namespace vellumar {

namespace {

constexpr size_t fewestSources = 5;

struct Source {
  double flux;
  double radius;
};

// A header line ("#   2 FLUX_RADIUS ...") into `columns` (name -> index
// from 0); false for a data line.
bool readHeaderLine(const std::string& line, std::map<std::string, size_t>& columns) {
  if (line.empty() || line[0] != '#') return false;
  std::istringstream words(line);
  std::string hash, number, name;
  words >> hash >> number >> name;
  std::optional<int> index = parseInteger(number);
  if (index && *index >= 1 && !name.empty()) columns[name] = static_cast<size_t>(*index - 1);
  return true;
}

bool namesSeeingColumns(const std::map<std::string, size_t>& columns) {
  return columns.count("FLUX_AUTO") && columns.count("FLUX_RADIUS") && columns.count("FLAGS");
}

}  // namespace

bool seeingColumnsNamed(const std::vector<std::string>& lines) {
  std::map<std::string, size_t> columns;
  for (const std::string& line : lines) readHeaderLine(line, columns);
  return namesSeeingColumns(columns);
}

std::optional<double> seeingFromCatalogue(const std::vector<std::string>& lines) {
  std::map<std::string, size_t> columns;  // name -> index from 0
  std::vector<Source> sources;
  for (const std::string& line : lines) {
    if (readHeaderLine(line, columns)) continue;
    if (!namesSeeingColumns(columns)) return std::nullopt;
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    auto number = [&](const char* name) -> std::optional<double> {
      size_t index = columns[name];
      if (index >= fields.size()) return std::nullopt;
      std::optional<double> value = parseDecimal(fields[index]);
      if (!value || !std::isfinite(*value)) return std::nullopt;
      return value;
    };
    std::optional<double> flux = number("FLUX_AUTO"), radius = number("FLUX_RADIUS"), flags = number("FLAGS");
    if (!flux || !radius || !flags || *flags != 0 || !(*radius > 0)) continue;
    sources.push_back({*flux, *radius});
  }
  if (sources.size() < fewestSources) return std::nullopt;
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.flux > b.flux; });
  std::vector<double> radii;
  for (size_t i = 0; i < std::max(fewestSources, sources.size() / 2); ++i) radii.push_back(sources[i].radius);
  std::sort(radii.begin(), radii.end());
  const size_t n = radii.size();
  const double median = n % 2 ? radii[n / 2] : 0.5 * (radii[n / 2 - 1] + radii[n / 2]);
  return 2.0 * median;
}

}  // namespace vellumar
