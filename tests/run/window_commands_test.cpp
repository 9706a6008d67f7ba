#include <gtest/gtest.h>

#include "photometry/star_table.h"
#include "sextractor/sextractor_run.h"
#include "window_fixture.h"

namespace vellumar::testing {
namespace {

// The three method commands, one row each, with everything the command sets.
struct MethodCase {
  const char* name;
  void (*command)(MenuSettings&, Ui&);
  int32_t method;
  const char* checkedItem;
  bool classicMenusEnabled;
  const char* fileLabel;
  int family;
};

void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.name; }

class MethodCommand : public WindowTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(MethodCommand, SetsTheMethodItsFlagsChecksMenusCaptionsAndFamily) {
  const MethodCase& c = GetParam();
  start();
  // Start from another method, so that every change shows.
  if (c.method == 1)
    chooseSExtractorMethod(state.settings, ui);
  else
    chooseClassicMethod(state.settings, ui);
  ui.setText(Control::Label21, "x");
  ui.setText(Control::Label22, "y");

  c.command(state.settings, ui);

  EXPECT_EQ(state.settings.calibrationMethod, c.method);
  EXPECT_EQ(checkedMethodItems(), Names{c.checkedItem});
  EXPECT_EQ(ui.enabled(Control::PhotometryMethod1), c.classicMenusEnabled);
  EXPECT_EQ(ui.enabled(Control::GridSize1), c.classicMenusEnabled);
  EXPECT_EQ(ui.enabled(Control::ApertureSize1), c.classicMenusEnabled);
  EXPECT_EQ(ui.text(Control::Label21), "StdDev");
  EXPECT_EQ(ui.text(Control::Label22), "RMS");
  EXPECT_EQ(ui.text(Control::Label28), c.fileLabel);
  EXPECT_EQ(state.settings.currentSettings, c.family);
}

TEST_P(MethodCommand, ResetsTheColourWindowAndTheTableTitles) {
  start();
  for (Control field : {Control::bvMin, Control::bvMax, Control::vrMin, Control::vrMax})
    ui.setText(field, "1.5");
  ui.setVisible(Control::bvPanel, false);
  ui.setCell(Control::StringGrid1, 2, 0, "stale");
  GetParam().command(state.settings, ui);
  EXPECT_EQ(ui.text(Control::bvMin), "0.6");
  EXPECT_EQ(ui.text(Control::bvMax), "0.7");
  EXPECT_EQ(ui.text(Control::vrMin), "0.2");
  EXPECT_EQ(ui.text(Control::vrMax), "0.6");
  EXPECT_TRUE(ui.visible(Control::bvPanel));
  EXPECT_TRUE(ui.visible(Control::nomadBtn));
  EXPECT_EQ(ui.cell(Control::StringGrid1, 2, 0), starTableHeader(2));
}

INSTANTIATE_TEST_SUITE_P(
    Methods, MethodCommand,
    ::testing::Values(
        MethodCase{"Classic", chooseClassicMethod, 1, "Vellumar1", true, "WCS File",
                   classicSettings},
        MethodCase{"SExtractor", chooseSExtractorMethod, 2, "SExtractor1", false,
                   "Sum File", sextractorSettings},
        MethodCase{"SExtractorRelaxed", chooseSExtractorRelaxedMethod, 3, "SExtractor2", false,
                   "Sum File", sextractorSettings}),
    [](const auto& info) { return std::string(info.param.name); });

using WindowCommands = WindowTest;

TEST_F(WindowCommands, ClassicKeepsGridAndApertureDisabledUnderStarCentersOnly) {
  start();
  chooseStarCentersOnly(state.settings, ui);
  chooseSExtractorMethod(state.settings, ui);
  chooseClassicMethod(state.settings, ui);
  EXPECT_TRUE(ui.enabled(Control::PhotometryMethod1));
  EXPECT_FALSE(ui.enabled(Control::GridSize1));
  EXPECT_FALSE(ui.enabled(Control::ApertureSize1));
  chooseLocalBackground(state.settings, ui);
  EXPECT_EQ(state.settings.PhotometricMethod, 1);
  EXPECT_TRUE(ui.checked(Control::UseLocalBackground1));
  EXPECT_FALSE(ui.checked(Control::StarCentersOnly1));
  EXPECT_TRUE(ui.enabled(Control::GridSize1));
  EXPECT_TRUE(ui.enabled(Control::ApertureSize1));
}

TEST_F(WindowCommands, EveryGridItemSetsItsSizeAndMovesTheOnlyCheck) {
  start();
  for (const MenuChoice& choice : gridSizeItems) {
    ASSERT_TRUE(chooseGridSize(state.settings, ui, choice.item));
    EXPECT_EQ(state.settings.GridSize, choice.value);
    EXPECT_EQ(checkedGridItems(), Names{std::string(controlName(choice.item))});
    EXPECT_EQ(gridSizeItem(choice.value), choice.item);
  }
  EXPECT_FALSE(chooseGridSize(state.settings, ui, Control::Aperture3x31));
  EXPECT_EQ(state.settings.GridSize, 20);
  EXPECT_EQ(gridSizeItem(12), std::nullopt);
}

TEST_F(WindowCommands, EveryApertureItemSetsItsIndexAndMovesTheOnlyCheck) {
  start();
  for (const MenuChoice& choice : apertureSizeItems) {
    ASSERT_TRUE(chooseApertureSize(state.settings, ui, choice.item));
    EXPECT_EQ(state.settings.ApertureSize, choice.value);
    EXPECT_EQ(checkedApertureItems(), Names{std::string(controlName(choice.item))});
    EXPECT_EQ(apertureSizeItem(choice.value), choice.item);
  }
  EXPECT_FALSE(chooseApertureSize(state.settings, ui, Control::Grid5x51));
  EXPECT_EQ(state.settings.ApertureSize, 5);
}

TEST_F(WindowCommands, GridCheckComesBackAfterAStoredSizeOffTheMenu) {
  start("[Vellumar]\nGridSize=12\n");
  ASSERT_TRUE(chooseGridSize(state.settings, ui, Control::Grid7x71));
  EXPECT_EQ(checkedGridItems(), Names{"Grid7x71"});
}

TEST_F(WindowCommands, StayOnTopChecksTheChosenItemOnly) {
  start();
  EXPECT_EQ(checkedOf({Control::TurnOn1, Control::TurnOff1}), Names{"TurnOff1"});
  turnStayOnTopOn(ui);
  EXPECT_EQ(checkedOf({Control::TurnOn1, Control::TurnOff1}), Names{"TurnOn1"});
  turnStayOnTopOff(ui);
  EXPECT_EQ(checkedOf({Control::TurnOn1, Control::TurnOff1}), Names{"TurnOff1"});
}

TEST_F(WindowCommands, CancelButtonsOnlySetTheirFlag) {
  start();
  cancelSExtractorRuns(state.run);
  EXPECT_TRUE(state.run.sexCancel);
  EXPECT_FALSE(state.run.downloadCancel);
  int before = ui.processMessagesCount();
  cancelDownload(state.run, ui);
  EXPECT_TRUE(state.run.downloadCancel);
  EXPECT_EQ(ui.processMessagesCount(), before + 1);
}

TEST_F(WindowCommands, CloseMessageHidesTheMessagePanel) {
  start();
  ui.setVisible(Control::messagePanel, true);
  closeMessagePanel(ui);
  EXPECT_FALSE(ui.visible(Control::messagePanel));
}

TEST_F(WindowCommands, ManualShowsTheCalculatorAndLeavesTheMethodInForce) {
  start("[Vellumar]\ncalibrationMethod=2\n");
  ui.setText(Control::edMinMag, "15.5");
  openManualCalculator(ui);
  EXPECT_FALSE(ui.enabled(Control::Form1));
  EXPECT_TRUE(ui.visible(Control::Form6));
  EXPECT_EQ(state.settings.calibrationMethod, 2);
  EXPECT_EQ(checkedMethodItems(), Names{"SExtractor1"});
  EXPECT_EQ(state.settings.currentSettings, sextractorSettings);
  EXPECT_EQ(ui.text(Control::edMinMag), "15.5");
}

}  // namespace
}  // namespace vellumar::testing
