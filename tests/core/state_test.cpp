#include <gtest/gtest.h>

#include "core/calibration_state.h"
#include "core/headless_ui.h"

namespace vellumar {
namespace {

TEST(FileSetKey, ConcatenatesWcsRedGreenBlueWithoutSeparators) {
  HeadlessUi ui;
  ui.setText(Control::Edit5, "/w.fit");
  ui.setText(Control::Edit1, "/r.fit");
  ui.setText(Control::Edit2, "/g.fit");
  ui.setText(Control::Edit3, "/b.fit");
  EXPECT_EQ(fileSetKey(ui), "/w.fit/r.fit/g.fit/b.fit");
}

TEST(FileSetKey, IsNeverEmptySoTheFirstRunNeverReuses) {
  HeadlessUi ui;
  CalibrationState state;
  EXPECT_FALSE(fileSetKey(ui).empty());
  EXPECT_NE(fileSetKey(ui), state.reuse.pixelFileSet);
  EXPECT_NE(fileSetKey(ui), state.reuse.sexFileSet);
}

TEST(ClearStarTable, LeavesTenRowsOfSingleBlanksAndTheTitlesAlone) {
  HeadlessUi ui;
  ui.setCell(Control::StringGrid1, 0, 0, "title");
  ui.setRowCount(Control::StringGrid1, 40);
  ui.setCell(Control::StringGrid1, 3, 30, "old");
  int before = ui.processMessagesCount();
  clearStarTable(ui);
  EXPECT_EQ(ui.rowCount(Control::StringGrid1), 10);
  EXPECT_EQ(ui.processMessagesCount(), before + 1);
  EXPECT_EQ(ui.cell(Control::StringGrid1, 0, 0), "title");
  for (int row = 1; row <= 9; ++row)
    for (int col = 0; col < 9; ++col) EXPECT_EQ(ui.cell(Control::StringGrid1, col, row), " ");
}

TEST(ResetResults, EmptiesTheCaptionsTheFlagAndTheDetections) {
  HeadlessUi ui;
  CalibrationState state;
  ui.setText(Control::gFact, "1.16");
  ui.setText(Control::starsUsed, "3 star(s) used.");
  state.run.pixelReadError = true;
  state.measurements.sexStars[greenIndex].push_back({});
  resetResults(state.run, state.measurements, state.results, ui);
  EXPECT_EQ(ui.text(Control::gFact), "");
  EXPECT_EQ(ui.text(Control::starsUsed), "");
  EXPECT_FALSE(state.run.pixelReadError);
  EXPECT_TRUE(state.measurements.sexStars[greenIndex].empty());
}

TEST(StartValues, MatchTheFirstWindow) {
  CalibrationState state;
  EXPECT_TRUE(state.plate.haveCD);
  EXPECT_TRUE(state.plate.haveCDELT);
  EXPECT_EQ(state.settings.GridSize, 10);
  EXPECT_EQ(state.settings.ApertureSize, 0);
  EXPECT_EQ(state.settings.PhotometricMethod, localBackground);
  EXPECT_EQ(state.images.tempFileNames[greenIndex], "green_temp_Vell.FIT");
  EXPECT_EQ(state.addresses.serverAddress[2], "http://vizier.cds.unistra.fr/viz-bin/asu-tsv?");
  EXPECT_TRUE(state.addresses.serverAddress[1].empty());
}

TEST(HeadlessUi, AnswersQuestionsFromTheQueueAndNoWhenEmpty) {
  HeadlessUi ui;
  ui.queueAnswer(true);
  EXPECT_TRUE(ui.askYesNo("first?"));
  EXPECT_FALSE(ui.askYesNo("second?"));
  ui.showMessage("done");
  ASSERT_EQ(ui.events().size(), 3u);
  EXPECT_EQ(ui.events()[2].kind, HeadlessUi::Event::Kind::message);
  EXPECT_EQ(ui.questions(), (std::vector<std::string>{"first?", "second?"}));
}

TEST(Controls, NamesRoundTripAndStripTheirWindowPrefix) {
  EXPECT_EQ(controlName(Control::nomadBtn), "nomadBtn");
  EXPECT_EQ(controlByName("StringGrid1"), Control::StringGrid1);
  EXPECT_EQ(controlObjectName(Control::Form6_Button1), "Button1");
  EXPECT_EQ(controlObjectName(Control::Form3), "Form3");
  EXPECT_FALSE(controlByName("NoSuchControl").has_value());
}

}  // namespace
}  // namespace vellumar
