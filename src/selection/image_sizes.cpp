// The check before a run that the chosen images share one size
// (checkImageSizes).
#include "selection/image_selection.h"

#include <string>

#include "core/constants.h"
#include "fits/image_layout.h"

namespace vellumar {

bool checkImageSizes(const MenuSettings& settings, const ChosenImages& images, Ui& ui) {
  // The empty entry 0 lets the slot number c, which runs from 1 to 3, index the names directly.
  const char* names[] = {"", "red", "green", "blue"};
  for (int c = redIndex; c <= blueIndex; ++c)
    if (images.imageInfo[c].fileName.empty()) return true;
  const ImageLayout& red = images.imageLayouts[redIndex];
  const auto known = [](const ImageLayout& l) { return l.known && l.width > 0 && l.height > 0; };
  bool same = true;
  // Green and blue are each measured against red, and a size that is not known counts as no
  // difference. The message waits until both are checked because it lists all three sizes.
  for (int c = greenIndex; c <= blueIndex; ++c) {
    const ImageLayout& l = images.imageLayouts[c];
    if (known(red) && known(l) && (l.width != red.width || l.height != red.height)) same = false;
  }
  if (!same) {
    std::string text = "The red, green and blue images are not the same size:";
    for (int c = redIndex; c <= blueIndex; ++c)
      text += std::string(c == redIndex ? " " : ", ") + names[c] + " " + sizeText(images.imageLayouts[c]);
    ui.showMessage(text + ".");
    return false;
  }
  // The colours have passed by now, so red's size stands for all three. In the red-file mode this
  // is skipped, and a zero or negative naxis1 or naxis2 leaves nothing to compare. A plate of 1000
  // x 800 against a red image of 1000 x 801 fails on the height alone.
  const TimageData& plate = images.imageInfo[wcsIndex];
  if (known(red) && !usingRedFile(settings, ui) && plate.naxis1 > 0 && plate.naxis2 > 0 &&
      (plate.naxis1 != red.width || plate.naxis2 != red.height)) {
    ui.showMessage("The plate solution is for an image of " + std::to_string(plate.naxis1) + " x " +
                   std::to_string(plate.naxis2) + " pixels, but the red, green and blue images are " +
                   sizeText(red) + ".");
    return false;
  }
  return true;
}

}  // namespace vellumar
