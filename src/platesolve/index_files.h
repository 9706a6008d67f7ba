// The index files astrometry.net solves against: which a folder holds, the
// sizes of the star patterns (quads) each one knows, and whether any of
// them suits an image of a given size and pixel scale.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platesolve/solve_hints.h"

namespace vellumar {

// One index file: its path and the diameters of its quads, arc seconds
// (its SCALE_L and SCALE_U, radians in the file).
struct IndexFile {
  std::filesystem::path path;
  double quadLow = 0;
  double quadHigh = 0;
};

// listIndexFiles: the index files directly in `folder` (not below it), by
// name: plain files whose primary header carries SCALE_L and SCALE_U (above
// 0) as astrometry.net's index files do; any other file is passed over.
// Empty when the folder holds none, does not exist or cannot be read. Reads
// only each file's first header. Never fails.
std::vector<IndexFile> listIndexFiles(const std::filesystem::path& folder);

// The quad diameters, arc seconds, that solve-field looks for in an image
// of width × height pixels at `scale` arc seconds a pixel: from a tenth of
// its shorter side at the lowest scale to its diagonal at the highest
// (solve-field's own limits). Without a scale, every size.
struct QuadRange {
  double low = 0;
  double high = 0;
};
QuadRange imageQuadRange(long long width, long long height, const std::optional<ScaleHint>& scale);

// indexSuits: the index's quads overlap `range`.
bool indexSuits(const IndexFile& index, const QuadRange& range);

// quadRangeText: "4.0′ to 5.6′", the range in arc minutes with one decimal
// ("." whatever the locale), for the messages.
std::string quadRangeText(double lowArcsec, double highArcsec);

}  // namespace vellumar
