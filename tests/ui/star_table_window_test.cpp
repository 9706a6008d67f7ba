// The user's work on a finished calibration, through the window's widgets:
// double-clicks on the star table's flags and cells and on the factor
// labels, the NOMAD button and "Remove Outliers". Each test starts from a
// whole Classic run of a synthetic field against a loopback mirror.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <deque>
#include <map>

#include "core/number_text.h"
#include "support/http_server.h"
#include "synthetic_sky/synthetic_sky.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

using Names = std::vector<std::string>;

class AfterACalibration : public WindowFixture {
 protected:
  void SetUp() override {
    field = synthetic::generateField(synthetic::FieldOptions{}, images.path());
    server.reply(readFile(field.answer));
    std::string settings = "[Vellumar]\n";
    for (int i = 2; i <= 9; ++i)
      settings += "serverAddress" + std::to_string(i) + "=" + server.mirrorAddress() + "\n";
    open(settings);
    port().fileDialogHook = [this](const FileDialogRequest&) {
      std::vector<std::string> files{chosen.front()};
      chosen.pop_front();
      return files;
    };
    for (auto [control, file] : {std::pair{Control::Edit1, field.red}, std::pair{Control::Edit2, field.green},
                                 std::pair{Control::Edit3, field.blue}, std::pair{Control::Edit5, field.wcs}}) {
      chosen.push_back(file.string());
      QTest::mouseDClick(w<QLineEdit>(control), Qt::LeftButton);
    }
    QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
    settle();
    ASSERT_EQ(dialogs->texts(), Names{});
    table = w<QTableWidget>(Control::StringGrid1);
    stars = state().starsUsedCount;
    ASSERT_GE(stars, 10);
    before = captions();
  }

  // Double-clicks the cell of the star table at (column, row), row 1 being
  // the first star, as a user does: the first click selects it.
  void doubleClickCell(int column, int row) {
    table->scrollToItem(table->item(row - 1, column));
    const QRect cell = table->visualItemRect(table->item(row - 1, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    settle();
  }
  void doubleClickLabel(Control label) {
    QTest::mouseDClick(w<QLabel>(label), Qt::LeftButton);
    settle();
  }
  void click(Control button) {
    QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton);
    settle();
  }

  std::string cell(int column, int row) { return port().cell(Control::StringGrid1, column, row); }
  int starRows() { return port().rowCount(Control::StringGrid1) - 1; }
  // Every star row as one text, flag first.
  Names rows() {
    Names all;
    for (int r = 1; r <= starRows(); ++r) {
      std::string line;
      for (int c = 0; c < 9; ++c) line += cell(c, r) + "|";
      all.push_back(line);
    }
    return all;
  }
  int yesFlags() {
    int n = 0;
    for (int r = 1; r <= starRows(); ++r) n += cell(0, r) == "Yes";
    return n;
  }
  // The result captions by name.
  std::map<std::string, std::string> captions() {
    std::map<std::string, std::string> shown;
    for (Control c : {Control::rFact, Control::gFact, Control::bFact, Control::gStdDev, Control::bStdDev,
                      Control::gRMS, Control::bRMS, Control::starsUsed, Control::nomadBtn})
      shown[std::string(controlName(c))] = port().text(c);
    return shown;
  }
  double shown(Control label) {
    std::optional<double> value = parseDecimal(trimBlanks(port().text(label)));
    EXPECT_TRUE(value.has_value()) << controlName(label) << " shows \"" << port().text(label) << "\"";
    return value.value_or(0);
  }

  ScratchFolder images;
  synthetic::SyntheticField field;
  LoopbackHttpServer server;
  std::deque<std::string> chosen;
  QTableWidget* table = nullptr;
  int stars = 0;
  std::map<std::string, std::string> before;
};

TEST_F(AfterACalibration, TheFlagOfRowFiveDropsTheStarAndBringsItBack) {
  const float green = state().colorFactors[greenIndex];
  const float blue = state().colorFactors[blueIndex];
  const Names table0 = rows();
  ASSERT_EQ(cell(0, 5), "Yes");

  doubleClickCell(0, 5);
  EXPECT_EQ(cell(0, 5), "No");
  EXPECT_EQ(state().starsUsedCount, stars - 1);
  EXPECT_NE(state().colorFactors[greenIndex], green);
  EXPECT_EQ(port().text(Control::starsUsed), std::to_string(stars - 1) + " star(s) used.");

  doubleClickCell(0, 5);
  EXPECT_EQ(cell(0, 5), "Yes");
  EXPECT_EQ(state().starsUsedCount, stars);
  EXPECT_EQ(state().colorFactors[greenIndex], green);
  EXPECT_EQ(state().colorFactors[blueIndex], blue);
  EXPECT_EQ(captions(), before);
  EXPECT_EQ(rows(), table0);
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(AfterACalibration, AFlagToggledWhileTheAdjustmentIsOffTurnsItBackOn) {
  click(Control::nomadBtn);
  ASSERT_EQ(port().text(Control::nomadBtn), "Turn NOMAD Adj ON");
  EXPECT_NEAR(shown(Control::gFact), field.expectedGreenFactor / 0.93, 0.03 * field.expectedGreenFactor);

  doubleClickCell(0, 5);
  EXPECT_EQ(port().text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  EXPECT_EQ(cell(0, 5), "No");
  // Recomputed with the adjustment in force, as a run shows it.
  EXPECT_NEAR(shown(Control::gFact), field.expectedGreenFactor, 0.03 * field.expectedGreenFactor);
  EXPECT_NEAR(shown(Control::bFact), field.expectedBlueFactor, 0.03 * field.expectedBlueFactor);
  EXPECT_EQ(state().starsUsedCount, stars - 1);
}

TEST_F(AfterACalibration, ACellOfColumnThreeSortsByBlueAndTheFlagsMoveAlong) {
  doubleClickCell(0, 2);
  ASSERT_EQ(cell(0, 2), "No");
  const std::string dropped = rows()[1];
  Names unsorted = rows();
  const auto result = captions();

  doubleClickCell(3, 7);
  Names sorted = rows();
  // Ascending by the blue factor's text.
  for (int r = 2; r <= starRows(); ++r)
    EXPECT_LE(cell(3, r - 1), cell(3, r)) << "row " << r;
  // The same rows, each whole: the dropped star keeps its "No".
  EXPECT_NE(sorted, unsorted);
  std::sort(unsorted.begin(), unsorted.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, unsorted);
  const Names after = rows();
  EXPECT_NE(std::find(after.begin(), after.end(), dropped), after.end());
  // Sorting changes no result.
  EXPECT_EQ(captions(), result);
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(AfterACalibration, GreenAsReferenceThenRedRescaleTheRoundedCaptions) {
  // Right after a run red shows 1.00 already: nothing changes.
  doubleClickLabel(Control::rFact);
  EXPECT_EQ(captions(), before);

  const double g = shown(Control::gFact), b = shown(Control::bFact);
  const double gRms = shown(Control::gRMS), bRms = shown(Control::bRMS);
  doubleClickLabel(Control::gFact);
  EXPECT_EQ(port().text(Control::gFact), "1.00");
  const double r1 = shown(Control::rFact);
  EXPECT_NEAR(r1, 1.00 / g, 0.0051);
  EXPECT_NEAR(shown(Control::bFact), b / g, 0.0051);
  EXPECT_NEAR(shown(Control::gRMS), gRms / g, 0.0051);
  EXPECT_NEAR(shown(Control::bRMS), bRms / g, 0.0051);
  EXPECT_EQ(port().text(Control::gStdDev), before["gStdDev"]);
  EXPECT_EQ(port().text(Control::bStdDev), before["bStdDev"]);

  // Red back as the reference: divided by red's rounded caption.
  const double b1 = shown(Control::bFact);
  doubleClickLabel(Control::rFact);
  EXPECT_EQ(port().text(Control::rFact), "1.00");
  EXPECT_NEAR(shown(Control::gFact), 1.00 / r1, 0.0051);
  EXPECT_NEAR(shown(Control::bFact), b1 / r1, 0.0051);
  // The stored factors stay red-referenced.
  EXPECT_NEAR(state().colorFactors[greenIndex], g, 0.0051);
  EXPECT_EQ(dialogs->texts(), Names{});
}

// Each label of a channel (its factor, RMS and StdDev) makes that channel
// the reference; "Avg" does nothing.
TEST_F(AfterACalibration, EveryResultLabelReachesItsChannelsReference) {
  const std::pair<Control, Control> labels[] = {
      {Control::gFact, Control::gFact}, {Control::gRMS, Control::gFact}, {Control::gStdDev, Control::gFact},
      {Control::bFact, Control::bFact}, {Control::bRMS, Control::bFact}, {Control::bStdDev, Control::bFact}};
  for (auto [label, reference] : labels) {
    doubleClickLabel(label);
    EXPECT_EQ(port().text(reference), "1.00") << controlName(label);
    EXPECT_NE(port().text(Control::rFact), "1.00") << controlName(label);
    doubleClickLabel(Control::rFact);
    ASSERT_EQ(port().text(Control::rFact), "1.00");
  }
  const auto shownBefore = captions();
  doubleClickLabel(Control::Label20);
  EXPECT_EQ(captions(), shownBefore);
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(AfterACalibration, TheNomadButtonTwiceGivesTheFactorsBack) {
  click(Control::nomadBtn);
  EXPECT_EQ(port().text(Control::nomadBtn), "Turn NOMAD Adj ON");
  EXPECT_NEAR(shown(Control::gFact), std::stod(before["gFact"]) / 0.93, 0.011);
  EXPECT_NEAR(shown(Control::bFact), std::stod(before["bFact"]) / 0.88, 0.011);
  EXPECT_EQ(port().text(Control::gStdDev), before["gStdDev"]);
  click(Control::nomadBtn);
  EXPECT_EQ(port().text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  EXPECT_NEAR(shown(Control::gFact), std::stod(before["gFact"]), 0.011);
  EXPECT_NEAR(shown(Control::bFact), std::stod(before["bFact"]), 0.011);
  EXPECT_NEAR(shown(Control::gRMS), std::stod(before["gRMS"]), 0.011);
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(AfterACalibration, RemoveOutliersDropsStarsAndCountsTheRest) {
  // Two stars far off the band, made so in the table itself.
  for (int row : {3, 8}) port().setCell(Control::StringGrid1, 2, row, "9.99");
  ASSERT_TRUE(w<QPushButton>(Control::Button7)->isEnabled());
  click(Control::Button7);
  EXPECT_EQ(cell(0, 3), "No");
  EXPECT_EQ(cell(0, 8), "No");
  EXPECT_LT(state().starsUsedCount, stars);
  EXPECT_EQ(state().starsUsedCount, yesFlags());
  EXPECT_EQ(port().text(Control::starsUsed), std::to_string(state().starsUsedCount) + " star(s) used.");
  EXPECT_NEAR(shown(Control::gFact), field.expectedGreenFactor, 0.03 * field.expectedGreenFactor);
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(AfterACalibration, LastDataDownloadShowsTheSavedAnswer) {
  w<QAction>(Control::LastDataDownload1)->trigger();
  settle();
  auto* viewer = qobject_cast<QWidget*>(port().object(Control::Form3));
  ASSERT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->windowTitle().toStdString(), state().dataFileName);
  std::string answer = readFile(state().dataFileName);
  std::erase(answer, '\r');
  while (!answer.empty() && answer.back() == '\n') answer.pop_back();
  EXPECT_EQ(port().text(Control::Form3_Memo1), answer);
  EXPECT_EQ(dialogs->texts(), Names{});
}

}  // namespace
}  // namespace vellumar::testing
