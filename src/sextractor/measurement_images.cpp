#include "sextractor/measurement_images.h"

#include <algorithm>
#include <limits>

#include "core/constants.h"
#include "fits/image_layout.h"
#include "fits/mono_copy.h"
#include "fits/pixel_loading.h"
#include "fits/saturation.h"

namespace vellumar {

namespace {

const char* const copyNames[] = {"", "rFlux_temp_vell.FIT", "gFlux_temp_vell.FIT", "bFlux_temp_vell.FIT"};
const char* const detectionCopyName = "wcs_temp_vell.FIT";

// A file whose form was never read is passed on as it always was.
bool takenAsItIs(const CalibrationState& state, int slot, int formatCode) {
  if (!state.imageLayouts[slot].known) return true;
  return formatCode >= formatUnsigned16 && formatCode <= formatSigned16 && readAsStored(state, slot, formatCode);
}

}  // namespace

bool prepareSExtractorImages(CalibrationState& state, Ui& ui, bool pixInsightCopies,
                             const std::filesystem::path& programFolder, SExtractorImages& images) {
  images = SExtractorImages{};
  std::array<bool, 4> copy{};
  bool anyCopy = false;
  for (int c = redIndex; c <= blueIndex; ++c) {
    copy[c] = !pixInsightCopies && !takenAsItIs(state, c, state.fileTypes[c]);
    anyCopy |= copy[c];
  }
  bool loaded = false;
  if (!pixInsightCopies && !anyCopy && state.fileType == formatFloat32) {
    // Normalised 32-bit floats are measured on copies scaled to 0..65535.
    const std::string keptSet = state.pixelFileSet;
    if (!loadAllImageDataByFormat(state, ui)) return false;
    loaded = true;
    if (state.channelRanges[redIndex].loadedPerPhysical == 65535.0) {
      copy = {false, true, true, true};
      anyCopy = true;
    } else if (keptSet != state.pixelFileSet) {
      for (int c = redIndex; c <= blueIndex; ++c) releaseImageData(state, c);
      state.pixelFileSet = keptSet;
    }
  }
  if (anyCopy && !loaded && !loadAllImageDataByFormat(state, ui)) return false;
  // The fill checks loaded pixels against the levels of these pixels, not
  // those an earlier run left.
  if (anyCopy) findSaturationLevels(state, false);
  for (int c = redIndex; c <= blueIndex; ++c) {
    if (!copy[c]) continue;
    const ImageLayout& layout = state.imageLayouts[c];
    const size_t count = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    const PixelArray& pixels = state.imageData[c];
    std::vector<float> values(count, 0.0f);
    std::copy_n(pixels.begin(), std::min(count, pixels.size()), values.begin());
    // Blank pixels go to SExtractor as NaN, which it takes as blank too.
    if (state.channelRanges[c].blankPixels != 0)
      for (size_t i = 0; i < std::min(count, pixels.size()); ++i)
        if (pixels[i] == blankPixel) values[i] = std::numeric_limits<float>::quiet_NaN();
    writeMonoCopy(programFolder / copyNames[c], *state.fitsHeaders[c], layout.width, layout.height, values);
    images.measurement[c] = copyNames[c];
  }

  const ImageLayout& sum = state.imageLayouts[wcsIndex];
  if (sum.known && sum.hdu == 0) {
    images.detectOnRed = true;
    images.detection = images.measurement[redIndex];
  } else if (!takenAsItIs(state, wcsIndex, state.wcsFileType)) {
    std::vector<float> mean;
    for (int plane = 1; plane <= sum.planes; ++plane) {
      std::vector<float> values = readPlaneValues(state.imageInfo[wcsIndex].fileName, sum, plane);
      if (mean.empty()) mean.assign(values.size(), 0.0f);
      for (size_t i = 0; i < values.size(); ++i) mean[i] += values[i] / static_cast<float>(sum.planes);
    }
    writeMonoCopy(programFolder / detectionCopyName, *state.fitsHeaders[wcsIndex], sum.width, sum.height, mean);
    images.detection = detectionCopyName;
  }
  return true;
}

}  // namespace vellumar
