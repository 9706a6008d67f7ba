#include "sextractor/channel_preload.h"

#include <array>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "core/constants.h"
#include "core/headless_ui.h"
#include "fits/pixel_format.h"
#include "fits/pixel_loading.h"
#include "fits/saturation.h"

namespace vellumar {

namespace {

// The controls whose state a load reads: the file fields (fileSetKey) and
// the PixInsight check (isPixInsight).
constexpr std::array<Control, 4> fieldsRead = {Control::Edit5, Control::Edit1, Control::Edit2,
                                               Control::Edit3};

struct ControlsRead {
  std::array<std::string, 4> fields;
  bool forcePixInsight = false;
  bool operator==(const ControlsRead&) const = default;
};

ControlsRead controlsRead(const Ui& ui) {
  ControlsRead read;
  for (size_t i = 0; i < fieldsRead.size(); ++i) read.fields[i] = ui.text(fieldsRead[i]);
  read.forcePixInsight = ui.checked(Control::forcePixInsight);
  return read;
}

bool sameIdentity(const TimageData& a, const TimageData& b) {
  return a.fileName == b.fileName && a.naxis1 == b.naxis1 && a.naxis2 == b.naxis2 && a.bzero == b.bzero &&
         a.identity == b.identity && a.identityOf == b.identityOf && a.headerDigest == b.headerDigest;
}

bool sameLayout(const ImageLayout& a, const ImageLayout& b) {
  return a.known == b.known && a.hdu == b.hdu && a.planes == b.planes && a.plane == b.plane &&
         a.width == b.width && a.height == b.height && a.bitpix == b.bitpix && a.bzero == b.bzero &&
         a.bscale == b.bscale && a.compressed == b.compressed;
}

// Whether a load of `a` reads what a load of `b` would: the colour images'
// files, headers and forms, and the plate-solved image's header (the
// PixInsight test).
bool sameImages(const ChosenImages& a, const ChosenImages& b) {
  if (a.fileType != b.fileType || a.fitsHeaders[wcsIndex] != b.fitsHeaders[wcsIndex]) return false;
  for (int c = redIndex; c <= blueIndex; ++c) {
    if (!sameIdentity(a.imageInfo[c], b.imageInfo[c]) || a.fileTypes[c] != b.fileTypes[c] ||
        !sameLayout(a.imageLayouts[c], b.imageLayouts[c]) || a.fitsHeaders[c] != b.fitsHeaders[c])
      return false;
  }
  return true;
}

}  // namespace

// One load on a thread of its own, over copies of all it reads; it writes
// only its own members until the thread has been joined.
class ChannelPreload {
 public:
  ChannelPreload(const WorkFolders& folders, const MeasurementSettings& measuring, const ChosenImages& images,
                 const Ui& ui)
      : folders_(folders), measuring_(measuring), images_(images), controls_(controlsRead(ui)) {
    thread_ = std::thread([this] { load(); });
  }
  ~ChannelPreload() { wait(); }
  ChannelPreload(const ChannelPreload&) = delete;
  ChannelPreload& operator=(const ChannelPreload&) = delete;

  void wait() {
    if (thread_.joinable()) thread_.join();
  }
  // After wait(): whether it loaded what `images` and `ui` ask for now.
  bool loadedFor(const ChosenImages& images, const Ui& ui) const {
    return loaded_ && sameImages(images_, images) && controls_ == controlsRead(ui);
  }
  ReuseKeys& reuse() { return reuse_; }
  LoadedPixels& pixels() { return pixels_; }

 private:
  void load() {
    try {
      HeadlessUi ui;
      for (size_t i = 0; i < fieldsRead.size(); ++i) ui.setText(fieldsRead[i], controls_.fields[i]);
      ui.setChecked(Control::forcePixInsight, controls_.forcePixInsight);
      loaded_ = loadAllImageDataByFormat(reuse_, pixels_, folders_, images_, ui);
      if (loaded_) findSaturationLevels(pixels_, measuring_, images_, false);
    } catch (const std::exception&) {
      loaded_ = false;
    }
  }

  const WorkFolders folders_;
  const MeasurementSettings measuring_;
  const ChosenImages images_;
  const ControlsRead controls_;
  ReuseKeys reuse_;
  LoadedPixels pixels_;
  bool loaded_ = false;
  std::thread thread_;
};

void startChannelPreload(LoadedPixels& pixels, const WorkFolders& folders,
                         const MeasurementSettings& measuring, const ChosenImages& images, Ui& ui) {
  dropChannelPreload(pixels);
  if (images.fileType == formatUnsupported || images.fileType == formatFloat32) return;
  if (images.fileType == formatInteger32 && isPixInsight(images, ui)) return;
  try {
    pixels.preload = std::make_shared<ChannelPreload>(folders, measuring, images, ui);
  } catch (const std::exception&) {
    pixels.preload.reset();  // no thread to be had: the run loads as it always did
  }
}

bool takePreloadedChannels(ReuseKeys& reuse, LoadedPixels& pixels, const ChosenImages& images, const Ui& ui) {
  std::shared_ptr<ChannelPreload> preload = std::move(pixels.preload);
  if (!preload) return false;
  preload->wait();
  if (!preload->loadedFor(images, ui)) return false;
  LoadedPixels& loaded = preload->pixels();
  for (int c = redIndex; c <= blueIndex; ++c) {
    pixels.imageData[c] = std::move(loaded.imageData[c]);
    pixels.saturationLevels[c] = loaded.saturationLevels[c];
    pixels.channelRanges[c] = loaded.channelRanges[c];
  }
  reuse.pixelFileSet = preload->reuse().pixelFileSet;
  return true;
}

void dropChannelPreload(LoadedPixels& pixels) { pixels.preload.reset(); }

}  // namespace vellumar
