#include <gtest/gtest.h>

#include <stdexcept>

#include "photometry/star_table.h"
#include "window_fixture.h"

namespace vellumar::testing {
namespace {

// Headless controls that note, for every message, whether the window was
// already shown; and that can fail on one control, as a broken widget would.
class WatchingUi : public HeadlessUi {
 public:
  void showMessage(const std::string& text) override {
    shownWhileVisible.push_back(visible(Control::Form1));
    HeadlessUi::showMessage(text);
  }
  void setText(Control control, const std::string& text) override {
    if (control == failOn) throw std::runtime_error("broken control");
    HeadlessUi::setText(control, text);
  }
  std::vector<bool> shownWhileVisible;
  std::optional<Control> failOn;
};

class Startup : public ::testing::Test {
 protected:
  Startup() {
    state.folders.programFolder = scratch.path();
    ui.setVisible(Control::Form1, false);
    options.fetchNotices = false;
  }
  ScratchFolder scratch;
  CalibrationState state;
  WatchingUi ui;
  StartupOptions options;
};

TEST_F(Startup, ParametersAreShownInOrderAfterTheWindow) {
  options.parameters = {"first.fit", "--second"};
  ASSERT_TRUE(startUp(state, ui, options));
  EXPECT_EQ(ui.messages(), (Names{"Running with input param... first.fit",
                                  "Running with input param... --second"}));
  EXPECT_EQ(ui.shownWhileVisible, (std::vector<bool>{true, true}));
}

TEST_F(Startup, LeavesAnEmptyResultAreaAndTheNomadLayout) {
  ui.setText(Control::raLabel, "old");
  ui.setText(Control::gFact, "1.20");
  ui.setEnabled(Control::Button3, true);
  ui.setVisible(Control::gbPanel, false);
  state.images.imageInfo[greenIndex].fileName = "/old/g.fit";
  state.results.greenNomadFactor = 0.93f;
  state.reuse.sexFileSet = "old key";
  state.scratch.workList = {"left over"};
  ASSERT_TRUE(startUp(state, ui, options));

  EXPECT_EQ(ui.messages(), Names{});
  for (Control c : {Control::raLabel, Control::decLabel, Control::searLabel, Control::Label33,
                    Control::gFact, Control::starsUsed})
    EXPECT_EQ(ui.text(c), "") << controlName(c);
  EXPECT_FALSE(ui.enabled(Control::Button3));
  EXPECT_FALSE(ui.busyCursor());
  EXPECT_TRUE(ui.visible(Control::bvPanel));
  EXPECT_TRUE(ui.visible(Control::gbPanel));
  EXPECT_TRUE(ui.visible(Control::nomadBtn));
  EXPECT_TRUE(ui.enabled(Control::nomadBtn));
  EXPECT_EQ(ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  EXPECT_EQ(state.images.imageInfo[greenIndex].fileName, "");
  EXPECT_EQ(state.results.greenNomadFactor, 1.0f);
  EXPECT_EQ(state.results.blueNomadFactor, 1.0f);
  EXPECT_EQ(state.reuse.sexFileSet, "");
  EXPECT_TRUE(state.scratch.workList.empty());
  EXPECT_EQ(state.images.tempFileNames[redIndex], "red_temp_Vell.FIT");
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 10);
  for (int column = 0; column < 9; ++column)
    EXPECT_EQ(ui.cell(Control::StringGrid1, column, 0), starTableHeader(column));
  EXPECT_EQ(ui.cell(Control::StringGrid1, 4, 9), " ");
}

TEST_F(Startup, RaisedErrorIsReportedAndTheWindowStillShows) {
  ui.failOn = Control::raLabel;
  EXPECT_FALSE(startUp(state, ui, options));
  EXPECT_EQ(ui.messages(), Names{"broken control... in procedure FormCreate."});
  EXPECT_TRUE(ui.visible(Control::Form1));
  // The steps before the error stay done: the settings were read.
  EXPECT_EQ(state.settings.calibrationMethod, 1);
}

class Closing : public WindowTest {
 protected:
  void SetUp() override { start(); }
};

TEST_F(Closing, DeletesTheTemporaryCopiesThatExistAndNothingElse) {
  // Four of the seven exist; files of other names and other letter case stay.
  for (const char* name : {"wcs_temp_vell.FIT", "gFlux_temp_vell.FIT", "red_temp_Vell.FIT",
                           "blue_temp_Vell.FIT", "Red_Temp_Vell.FIT", "red_temp_Vell.FIT.bak",
                           "vizier.tsv"})
    writeFile(scratch.file(name), "x");
  ASSERT_TRUE(
      shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui));
  EXPECT_EQ(ui.messages(), Names{});
  for (const char* gone : temporaryFileNames)
    EXPECT_FALSE(std::filesystem::exists(scratch.file(gone))) << gone;
  for (const char* kept : {"Red_Temp_Vell.FIT", "red_temp_Vell.FIT.bak", "vizier.tsv"})
    EXPECT_TRUE(std::filesystem::exists(scratch.file(kept))) << kept;
  EXPECT_TRUE(std::filesystem::exists(settingsFile()));
}

TEST_F(Closing, ReleasesHeadersAndPixelsNotKeptForTheChosenFiles) {
  for (int c = redIndex; c <= wcsIndex; ++c) state.images.fitsHeaders[c] = std::vector<std::string>{"SIMPLE"};
  for (int c = redIndex; c <= blueIndex; ++c) state.pixels.imageData[c].assign(16, 7);
  state.reuse.pixelFileSet = "another set of files";
  ASSERT_TRUE(
      shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui));
  for (int c = redIndex; c <= blueIndex; ++c) {
    EXPECT_FALSE(state.images.fitsHeaders[c].has_value()) << c;
    EXPECT_TRUE(state.pixels.imageData[c].empty()) << c;
  }
  EXPECT_TRUE(state.images.fitsHeaders[wcsIndex].has_value());
}

TEST_F(Closing, KeepsPixelsThatBelongToTheChosenFiles) {
  state.pixels.imageData[redIndex].assign(16, 7);
  state.reuse.pixelFileSet = fileSetKey(ui);
  ASSERT_TRUE(
      shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui));
  EXPECT_EQ(state.pixels.imageData[redIndex].size(), 16u);
}

TEST_F(Closing, WritesNoSettingsWhenNotAsked) {
  writeFile(scratch.file("red_temp_Vell.FIT"), "x");
  ASSERT_TRUE(shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving,
                       ui, false));
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
  EXPECT_FALSE(std::filesystem::exists(scratch.file("red_temp_Vell.FIT")));
}

TEST_F(Startup, ClosingErrorIsReportedWithItsOwnSuffix) {
  ASSERT_TRUE(startUp(state, ui, options));
  ui.failOn = Control::edMinMag;
  EXPECT_FALSE(
      shutDown(state.settings, state.images, state.pixels, state.folders, state.reuse, state.solving, ui));
  EXPECT_EQ(ui.messages(), Names{"broken control... in procedure FormClose."});
}

}  // namespace
}  // namespace vellumar::testing
