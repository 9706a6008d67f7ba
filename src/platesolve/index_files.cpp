#include "platesolve/index_files.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

#include "core/number_text.h"
#include "fits/header_cards.h"
#include "fits/raw_file.h"

namespace vellumar {

namespace {

constexpr double arcsecPerRadian = 180.0 / std::numbers::pi * 3600.0;
// solve-field's smallest quad: a tenth of the image's shorter side.
constexpr double smallestQuadFraction = 0.1;

std::optional<IndexFile> readIndexFile(const std::filesystem::path& path) {
  try {
    RawFileReader file(path);
    std::vector<std::string> cards;
    if (!readHeaderRecords(file, KeptCards::beforeEnd, &cards)) return std::nullopt;
    auto low = cardNumber(cards, "SCALE_L");
    auto high = cardNumber(cards, "SCALE_U");
    if (!low || !high || !(*low > 0.0) || !(*high >= *low) || !std::isfinite(*high)) return std::nullopt;
    return IndexFile{path, *low * arcsecPerRadian, *high * arcsecPerRadian};
  } catch (const std::exception&) {
    return std::nullopt;  // not a file to read: not an index file
  }
}

}  // namespace

std::vector<IndexFile> listIndexFiles(const std::filesystem::path& folder) {
  std::vector<IndexFile> found;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return found;
  for (const auto& entry : it) {
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
    if (auto index = readIndexFile(entry.path())) found.push_back(std::move(*index));
  }
  std::sort(found.begin(), found.end(), [](const IndexFile& a, const IndexFile& b) { return a.path < b.path; });
  return found;
}

QuadRange imageQuadRange(long long width, long long height, const std::optional<ScaleHint>& scale) {
  if (!scale) return {0.0, std::numeric_limits<double>::infinity()};
  const double shorter = static_cast<double>(std::min(width, height));
  const double diagonal = std::hypot(static_cast<double>(width), static_cast<double>(height));
  return {smallestQuadFraction * shorter * scale->low, diagonal * scale->high};
}

bool indexSuits(const IndexFile& index, const QuadRange& range) {
  return index.quadHigh >= range.low && index.quadLow <= range.high;
}

std::string quadRangeText(double lowArcsec, double highArcsec) {
  return formatFixed(lowArcsec / 60.0, 0, 1) + "\u2032 to " +
         formatFixed(highArcsec / 60.0, 0, 1) + "\u2032";
}

}  // namespace vellumar
