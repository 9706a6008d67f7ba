// The "Calibrate Image" run through the headless window: its own messages,
// the cursor on every path, the guard against a second run, and the steps it
// stops at.
#include <gtest/gtest.h>

#include "catalogue/server_menu.h"
#include "core/common_messages.h"
#include "run/calibrated_images.h"
#include "run/calibration_run.h"
#include "sextractor/sextractor_run.h"
#include "run/window_commands.h"
#include "selection/image_selection.h"
#include "support/http_server.h"
#include "synthetic_sky/synthetic_sky.h"
#include "run/window_fixture.h"

namespace vellumar {
namespace {

using synthetic::FieldOptions;
using testing::LoopbackHttpServer;

class CalibrationRun : public testing::WindowTest {
 protected:
  // A generated field chosen in the four file fields, its answer served by a
  // loopback mirror.
  void chooseField(FieldOptions options) {
    field = synthetic::generateField(options, images.path());
    server.reply(testing::readFile(field.answer));
    for (int i = 2; i <= 9; ++i) state.addresses.serverAddress[i] = server.mirrorAddress();
    selectServer(state.settings, state.catalogue, ui, Control::vizierFrance);
    ASSERT_TRUE(
        loadRedImage(state.images, state.plate, state.solving, state.settings, ui, field.red.string()));
    ASSERT_TRUE(loadGreenImage(state.images, ui, field.green.string()));
    ASSERT_TRUE(loadBlueImage(state.images, ui, field.blue.string()));
    ui.queueFiles({field.wcs.string()});
    askAndChooseWcsFile(state.images, state.plate, state.solving, ui);
    ASSERT_TRUE(ui.enabled(Control::Button3)) << ::testing::PrintToString(ui.messages());
    ui.clearEvents();
  }

  testing::ScratchFolder images;
  synthetic::SyntheticField field;
  LoopbackHttpServer server;
};

TEST_F(CalibrationRun, ShowsTheResultAndEnablesTheFollowUpCommands) {
  start();
  chooseField({});
  EXPECT_TRUE(calibrateImage(state, ui));
  EXPECT_TRUE(ui.messages().empty()) << ::testing::PrintToString(ui.messages());
  EXPECT_EQ(ui.text(Control::Label33), "Vellumar Classic");
  EXPECT_EQ(ui.text(Control::starsUsed), std::to_string(state.results.starsUsedCount) + " star(s) used.");
  EXPECT_TRUE(ui.enabled(Control::Button7));
  EXPECT_TRUE(ui.enabled(Control::nomadBtn));
  EXPECT_FALSE(ui.busyCursor());
  // The 16-bit pixels are not kept for a later run.
  EXPECT_TRUE(state.pixels.imageData[redIndex].empty());
}

TEST_F(CalibrationRun, MismatchedFormatsLeaveThePreviousResultAndTheCursor) {
  start();
  chooseField({});
  ASSERT_TRUE(calibrateImage(state, ui));
  std::string shown = ui.text(Control::gFact);
  FieldOptions floats;
  floats.format = synthetic::PixelFormat::Float32;
  floats.baseName = "floats";
  auto other = synthetic::generateField(floats, images.path());
  ASSERT_TRUE(loadBlueImage(state.images, ui, other.blue.string()));
  ui.clearEvents();
  int cursorChanges = ui.busyCursorChanges();
  EXPECT_FALSE(calibrateImage(state, ui));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Bits/Pixel does not match in the three RGB files. "}));
  EXPECT_EQ(ui.busyCursorChanges(), cursorChanges);
  EXPECT_EQ(ui.text(Control::gFact), shown);
}

TEST_F(CalibrationRun, ASecondRunWhileOneRunsIsRefused) {
  start();
  chooseField({});
  int nested = 0;
  bool nestedResult = true;
  ui.onProcessMessages = [&] {
    if (nested++ == 0) nestedResult = calibrateImage(state, ui);
  };
  EXPECT_TRUE(calibrateImage(state, ui));
  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_FALSE(state.run.runInProgress);
}

TEST_F(CalibrationRun, AFailedDownloadLeavesAnEmptyResultAndTheNormalCursor) {
  start();
  chooseField({});
  ASSERT_TRUE(calibrateImage(state, ui));
  server.reply("Service unavailable", 503);
  // Another mirror: a new request, which fails.
  selectServer(state.settings, state.catalogue, ui, Control::CambridgeUK1);
  EXPECT_FALSE(calibrateImage(state, ui));
  EXPECT_EQ(ui.messages().back(), "Error downloading NOMAD data.");
  EXPECT_EQ(ui.text(Control::gFact), "");
  EXPECT_EQ(ui.text(Control::starsUsed), "");
  EXPECT_EQ(ui.cell(Control::StringGrid1, 0, 1), " ");
  EXPECT_FALSE(ui.busyCursor());
}

TEST_F(CalibrationRun, OneStarLeavesRemoveOutliersDisabledTwoEnableIt) {
  for (int solar : {1, 2}) {
    SCOPED_TRACE(solar);
    testing::ScratchFolder folder;
    state = CalibrationState();
    state.folders.programFolder = folder.path();
    ui = HeadlessUi();
    start();
    FieldOptions options;
    options.counts = {};
    options.counts.solar = solar;
    options.counts.crowded = 0;
    options.counts.offColour = 30;  // enough answer lines to count as a covered field
    options.baseName = "stars" + std::to_string(solar);
    chooseField(options);
    ASSERT_TRUE(calibrateImage(state, ui)) << ::testing::PrintToString(ui.messages());
    EXPECT_EQ(ui.text(Control::starsUsed), std::to_string(solar) + " star(s) used.");
    EXPECT_EQ(ui.enabled(Control::Button7), solar > 1);
  }
}

TEST_F(CalibrationRun, ASExtractorCatalogueShorterThanItsHeaderIsReported) {
  start();
  chooseSExtractorMethod(state.settings, ui);
  ui.setText(Control::edMinMag, "16.0");
  ui.setText(Control::edMaxMag, "19.0");
  ui.setText(Control::minStar, "50");
  chooseField({});
  // The catalogues on disk are those of this window's last runs on these
  // files, so SExtractor is not run.
  state.reuse.sexFileSet = fileSetKey(ui);
  state.reuse.sextractorFolder = PrivateFolder::create(state.folders.programFolder, "sextractor-");
  for (int c = redIndex; c <= blueIndex; ++c) {
    testing::writeFile(sextractorCatalogueFile(state.reuse, c), "# 1 NUMBER\n");
    state.reuse.sextractorCatalogueFiles[c] = fileIdentity(sextractorCatalogueFile(state.reuse, c));
  }
  auto before = std::filesystem::current_path();
  EXPECT_FALSE(calibrateImage(state, ui));
  ASSERT_FALSE(ui.messages().empty());
  const std::string last = ui.messages().back();
  EXPECT_NE(last.find("r.txt"), std::string::npos) << last;
  EXPECT_EQ(last.substr(last.size() - 29), "... in function Button3Click.");
  EXPECT_FALSE(ui.busyCursor());
  std::filesystem::current_path(before);
}

// A red image saved again (same size and format, other pixels) between the
// calibration and "Save Calibrated Images": its new pixels would be taken
// with the factors of the old ones. Refused with the run's message, and
// nothing is written.
TEST_F(CalibrationRun, AnImageSavedAgainAfterTheRunIsRefusedAtTheSave) {
  start();
  chooseField({});
  ASSERT_TRUE(calibrateImage(state, ui)) << ::testing::PrintToString(ui.messages());
  FieldOptions brighter;
  brighter.baseName = "brighter";
  brighter.skyRed = 900.0;
  synthetic::SyntheticField other = synthetic::generateField(brighter, images.path());
  ASSERT_EQ(std::filesystem::file_size(other.red), std::filesystem::file_size(field.red));
  std::filesystem::copy_file(other.red, field.red, std::filesystem::copy_options::overwrite_existing);
  testing::ScratchFolder out;
  ui.clearEvents();
  EXPECT_FALSE(saveCalibratedImages(state.settings, state.run, state.images, state.plate, state.catalogue,
                                    state.measurements, state.results, ui, out.path()));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"The Red image \"" + field.red.string() +
                                                    "\" has changed since it was chosen.\nDouble-click its field "
                                                    "and choose it again."});
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

}  // namespace
}  // namespace vellumar
