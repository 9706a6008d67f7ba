// The chosen images (slots 1..4: red, green, blue, the plate-solved image;
// index 0 unused): their records and identities, headers, pixel formats and
// layouts. Written by image selection (selection) and the header reading
// (fits); read by the loaders, the plate solution and the run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/records.h"

namespace vellumar {

struct ChosenImages {
  // Each slot's file, size, BZERO and identity (records.h).
  std::array<TimageData, 5> imageInfo;
  // Each slot's header cards as read when it was chosen; none before.
  std::array<std::optional<std::vector<std::string>>, 5> fitsHeaders;
  std::array<int32_t, 4> fileTypes{};  // pixel-format code per colour slot
  int32_t fileType = 0;                // code of the red image
  int32_t wcsFileType = 0;             // code of the plate-solved image
  // Where each slot's pixels lie in its file: the plane of a colour image,
  // an extension, a compressed image (slots 1..4).
  std::array<ImageLayout, 5> imageLayouts;
  // The names, in the program's folder, of the temporary copies of the
  // colour channels (slots 1..3). Fixed.
  std::array<std::string, 4> tempFileNames{"", "red_temp_Vell.FIT", "green_temp_Vell.FIT", "blue_temp_Vell.FIT"};
};

}  // namespace vellumar
