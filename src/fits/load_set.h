// What a load reads, fixed from the state when it starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/state/chosen_images.h"
#include "fits/pixel_chunks.h"

namespace vellumar::loading {

// What a load reads: the files and offsets as they were when it started, so
// that a file chosen while the window runs during the load does not mix in.
struct LoadSet {
  std::array<std::filesystem::path, 4> files;
  std::array<int32_t, 4> bzero{};
  std::array<ImageLayout, 4> layouts;
  // Read byte by byte by the format's own conversion, at most dataBytes
  // bytes (0: up to the end of the file); otherwise through cfitsio.
  std::array<bool, 4> asStored{};
  std::array<unsigned long long, 4> dataBytes{};
  std::array<ChosenIdentity, 4> chosen;
  // The image's pixels (width x height) among the values read: the census
  // of floating-point data counts those alone, not the padding after them.
  std::array<size_t, 4> imagePixels{};
};

// The load set of the colour channels of the chosen images, read as the
// format `formatCode` says (readAsStored) or through cfitsio.
LoadSet chosenFiles(const ChosenImages& images, int formatCode);

}  // namespace vellumar::loading
