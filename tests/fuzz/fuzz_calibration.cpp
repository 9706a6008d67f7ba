// A whole Classic calibration on a hostile image: the input is chosen as the
// plate-solved image and as all three colour images, the catalogue answer of
// the small generated field lies on disk as if already downloaded, and
// "Calibrate Image" runs: pixel format check, parser, pixel loading,
// background grid, star location, aperture photometry, star table, factors.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/catalogue_download.h"
#include "core/constants.h"
#include "run/calibration_run.h"
#include "run/startup.h"
#include "selection/image_selection.h"
#include "fuzz_world.h"
#include "small_field.h"

using namespace vellumar;

namespace {

std::string& catalogueAnswer() {
  static std::string answer;
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto field = synthetic::generateField(fuzz::smallFieldOptions(synthetic::PixelFormat::Unsigned16),
                                        fuzz::programFolder() / "field");
  catalogueAnswer() = fuzz::readBytes(field.answer);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World world;
  CalibrationState& state = world.state;
  HeadlessUi& ui = world.ui;
  StartupOptions startup;
  startup.fetchNotices = false;
  startUp(state, ui, startup);

  std::string path = fuzz::writeInput("image.fit", data, size).string();
  loadWcsImage(state.images, state.plate, state.solving, ui, path);
  loadRedImage(state.images, state.plate, state.solving, state.settings, ui, path);
  loadGreenImage(state.images, ui, path);
  loadBlueImage(state.images, ui, path);
  const std::string& answer = catalogueAnswer();
  fuzz::writeInput("vizier.tsv", reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
  state.reuse.lastDownloadKey = downloadKey(state.catalogue, ui);
  state.reuse.answerFile = fileIdentity(programFile(state.folders, "vizier.tsv"));
  if (ui.enabled(Control::Button3)) calibrateImage(state, ui);
  shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui, false);
  return 0;
}
