#include "sextractor/measurement_images.h"

#include <algorithm>
#include <limits>

#include "core/calibration_state.h"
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
bool takenAsItIs(const ChosenImages& images, int slot, int formatCode) {
  if (!images.imageLayouts[slot].known) return true;
  return formatCode >= formatUnsigned16 && formatCode <= formatSigned16 &&
         readAsStored(images, slot, formatCode);
}

}  // namespace

bool prepareSExtractorImages(ReuseKeys& reuse, LoadedPixels& pixels, const WorkFolders& folders,
                             const MeasurementSettings& measuring, const ChosenImages& images, Ui& ui,
                             bool pixInsightCopies, const std::filesystem::path& programFolder,
                             SExtractorImages& copies) {
  copies = SExtractorImages{};
  std::array<bool, 4> copy{};
  bool anyCopy = false;
  for (int c = redIndex; c <= blueIndex; ++c) {
    copy[c] = !pixInsightCopies && !takenAsItIs(images, c, images.fileTypes[c]);
    anyCopy |= copy[c];
  }
  bool loaded = false;
  if (!pixInsightCopies && !anyCopy && images.fileType == formatFloat32) {
    // Normalised 32-bit floats are measured on copies scaled to 0..65535.
    const std::string keptSet = reuse.pixelFileSet;
    if (!loadAllImageDataByFormat(reuse, pixels, folders, images, ui)) return false;
    loaded = true;
    if (pixels.channelRanges[redIndex].loadedPerPhysical == 65535.0) {
      copy = {false, true, true, true};
      anyCopy = true;
    } else if (keptSet != reuse.pixelFileSet) {
      for (int c = redIndex; c <= blueIndex; ++c) releaseImageData(pixels, c);
      reuse.pixelFileSet = keptSet;
    }
  }
  if (anyCopy && !loaded && !loadAllImageDataByFormat(reuse, pixels, folders, images, ui)) return false;
  // The fill checks loaded pixels against the levels of these pixels, not
  // those an earlier run left.
  if (anyCopy) findSaturationLevels(pixels, measuring, images, false);
  for (int c = redIndex; c <= blueIndex; ++c) {
    if (!copy[c]) continue;
    const ImageLayout& layout = images.imageLayouts[c];
    const size_t count = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    const PixelArray& channel = pixels.imageData[c];
    std::vector<float> values(count, 0.0f);
    std::copy_n(channel.begin(), std::min(count, channel.size()), values.begin());
    // Blank pixels go to SExtractor as NaN, which it takes as blank too.
    if (pixels.channelRanges[c].blankPixels != 0)
      for (size_t i = 0; i < std::min(count, channel.size()); ++i)
        if (channel[i] == blankPixel) values[i] = std::numeric_limits<float>::quiet_NaN();
    writeMonoCopy(programFolder / copyNames[c], *images.fitsHeaders[c], layout.width, layout.height, values);
    copies.measurement[c] = copyNames[c];
  }

  const ImageLayout& sum = images.imageLayouts[wcsIndex];
  if (sum.known && sum.hdu == 0) {
    copies.detectOnRed = true;
    copies.detection = copies.measurement[redIndex];
  } else if (!takenAsItIs(images, wcsIndex, images.wcsFileType)) {
    std::vector<float> mean;
    for (int plane = 1; plane <= sum.planes; ++plane) {
      std::vector<float> values = readPlaneValues(images.imageInfo[wcsIndex].fileName, sum, plane);
      if (mean.empty()) mean.assign(values.size(), 0.0f);
      for (size_t i = 0; i < values.size(); ++i) mean[i] += values[i] / static_cast<float>(sum.planes);
    }
    writeMonoCopy(programFolder / detectionCopyName, *images.fitsHeaders[wcsIndex], sum.width, sum.height,
                  mean);
    copies.detection = detectionCopyName;
  }
  return true;
}

}  // namespace vellumar
