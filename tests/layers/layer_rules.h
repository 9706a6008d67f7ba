// The layers of src/ and the includes each folder may use: a folder includes
// its own headers and those of folders in lower layers, never a peer's or a
// higher one's, and only src/ui includes Qt.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vellumar::testing {

// One include that its folder's layer may not use.
struct LayerViolation {
  std::filesystem::path file;  // relative to the scanned source root
  int line = 0;                // from 1
  std::string include;         // as written between the quotes or brackets
  std::string reason;
};

// The layer of a top-level folder of src/: 0 for core up to the front ends;
// -1 for a folder the table does not know.
int layerOf(const std::string& folder);

// Reads every .h and .cpp file below `sourceRoot` (a tree laid out as src/)
// and returns each #include that breaks the layer rules: a quoted include of
// another folder of the same or a higher layer, a quoted include of a folder
// the table does not know, a file in such a folder, and a <Q...> include
// outside ui. Throws std::filesystem::filesystem_error when the tree cannot
// be read.
std::vector<LayerViolation> findLayerViolations(const std::filesystem::path& sourceRoot);

}  // namespace vellumar::testing
