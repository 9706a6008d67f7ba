// The results a user sees and keeps, in the window after a whole Classic
// calibration of the demo field: the File items that save, the factor plot
// and the star map with their pictures (the ones the README shows).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QLineSeries>
#include <QMouseEvent>
#include <QChart>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <QXYSeries>

#include <clocale>
#include <cstdlib>

#include "core/number_text.h"
#include "core/star_table_row.h"
#include "ui/factor_plot.h"
#include "ui/star_map.h"
#include "support/process_run.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

using ui::FactorPlotWindow;
using ui::StarMapView;
using ui::StarMapWindow;

class ResultViews : public FieldWindowFixture {
 protected:
  int starRows() {
    int rows = 0;
    for (int r = 1; r < port().rowCount(Control::StringGrid1); ++r) {
      std::string flag = port().cell(Control::StringGrid1, 0, r);
      rows += flag == "Yes" || flag == "No";
    }
    return rows;
  }
  QXYSeries* series(const char* name) {
    for (QAbstractSeries* s : win().factorPlot()->chart()->series())
      if (s->objectName() == name) return qobject_cast<QXYSeries*>(s);
    return nullptr;
  }
  int points(const char* name) {
    QXYSeries* s = series(name);
    EXPECT_NE(s, nullptr) << name;
    return s ? static_cast<int>(s->count()) : -1;
  }
  double level(const char* name) {
    QXYSeries* s = series(name);
    EXPECT_TRUE(s && s->count() == 2) << name;
    return s && s->count() ? s->at(0).y() : NAN;
  }
  QTableWidget* table() { return w<QTableWidget>(Control::StringGrid1); }
  // Presses a window's "Save Picture…" with the dialog answering `path`.
  void savePictureAs(QWidget* window, const std::filesystem::path& path) {
    chosen.push_back({path.string()});
    auto* button = window->findChild<QPushButton*>("savePicture");
    ASSERT_NE(button, nullptr);
    button->click();
    settle();
  }
};

TEST_F(ResultViews, ItemsWaitForACalibrationThenSaveTheTableAndTheImages) {
  const Control items[] = {Control::SaveCalibratedImages1, Control::SaveStarTable1, Control::FactorPlot1,
                           Control::StarMap1};
  for (Control c : items) EXPECT_FALSE(w<QAction>(c)->isEnabled()) << controlName(c);
  calibrateField();
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  for (Control c : items) EXPECT_TRUE(w<QAction>(c)->isEnabled()) << controlName(c);
  EXPECT_EQ(w<QAction>(Control::SaveCalibratedImages1)->text().toStdString(), "Save &Calibrated Images\u2026");

  ScratchFolder out;
  chosen.push_back({out.file("stars.csv").string()});
  w<QAction>(Control::SaveStarTable1)->trigger();
  settle();
  EXPECT_EQ(requests.back().kind, FileDialogRequest::Kind::save);
  EXPECT_EQ(requests.back().suggestedName, "field_red_stars.csv");
  std::string csv = readFile(out.file("stars.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), starRows() + 1);

  chosen.push_back({out.path().string()});
  w<QAction>(Control::SaveCalibratedImages1)->trigger();
  settle();
  EXPECT_EQ(requests.back().kind, FileDialogRequest::Kind::folder);
  for (const char* name : {"field_red_calibrated_rgb.fits", "field_red_calibrated_red.fits",
                           "field_red_calibrated_green.fits", "field_red_calibrated_blue.fits"})
    EXPECT_TRUE(std::filesystem::is_regular_file(out.file(name))) << name;
  ASSERT_EQ(dialogs->texts().size(), 2u);
  EXPECT_EQ(dialogs->texts()[1].rfind("The calibrated images are saved in \"" + out.path().string() + "\"", 0), 0u);
}

// A German desktop: the C library's numbers take a decimal comma, as the
// window's start-up sets them from the user's environment. The locale is
// built into a scratch folder, so the test needs no locale of the machine.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    RunResult built = runProgram({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8",
                                  folder.file("de_DE.UTF-8").string()});
    EXPECT_EQ(built.status, 0) << built.output;
    previous = std::setlocale(LC_ALL, nullptr);
    setenv("LOCPATH", folder.path().c_str(), 1);
    active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~DecimalCommaLocale() {
    std::setlocale(LC_ALL, previous.c_str());
    unsetenv("LOCPATH");
  }
  bool active = false;

 private:
  ScratchFolder folder;
  std::string previous;
};

TEST_F(ResultViews, UnderADecimalCommaLocaleTheQueryTheResultAndTheTableFileStayTheSame) {
  struct Outcome {
    std::string query, ra, dec, green, blue, csv;
  };
  ScratchFolder out;
  auto calibrateAndSave = [&](const char* name) {
    const size_t messages = dialogs->texts().size();
    calibrateField();
    EXPECT_EQ(dialogs->texts().size(), messages) << dialogs->texts().back();
    chosen.push_back({out.file(name).string()});
    w<QAction>(Control::SaveStarTable1)->trigger();
    settle();
    return Outcome{state().plate.vizierPosition,   port().text(Control::raLabel),
                   port().text(Control::decLabel), port().text(Control::gFact),
                   port().text(Control::bFact),    readFile(out.file(name))};
  };
  const Outcome point = calibrateAndSave("point.csv");
  Outcome comma;
  {
    DecimalCommaLocale german;
    ASSERT_TRUE(german.active);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    comma = calibrateAndSave("comma.csv");
  }
  EXPECT_EQ(comma.query, point.query);
  EXPECT_EQ(comma.green, point.green);
  EXPECT_EQ(comma.blue, point.blue);
  EXPECT_EQ(comma.csv, point.csv);
  EXPECT_NE(point.csv.find("1.000"), std::string::npos);
  // The centre's captions are the one place that follows the user's locale.
  std::replace(comma.ra.begin(), comma.ra.end(), ',', '.');
  std::replace(comma.dec.begin(), comma.dec.end(), ',', '.');
  EXPECT_EQ(comma.ra, point.ra);
  EXPECT_EQ(comma.dec, point.dec);
}

TEST_F(ResultViews, TheFactorPlotShowsEveryStarAndFollowsTheResult) {
  calibrateField();
  FactorPlotWindow* plot = win().factorPlot();
  ASSERT_TRUE(plot->isVisible()) << "every calibration shows its plot";
  EXPECT_TRUE(win().isActiveWindow()) << "without taking the main window's place";
  const int stars = starRows();
  ASSERT_GE(stars, 30);
  EXPECT_EQ(points("greenUsed"), stars);
  EXPECT_EQ(points("blueUsed"), stars);
  EXPECT_EQ(points("greenUnused"), 0);
  EXPECT_NEAR(level("greenMean"), shown(Control::gFact), 0.005);
  EXPECT_NEAR(level("blueMean"), shown(Control::bFact), 0.005);
  // Each star at its catalogue B - V and its measured factor (not the
  // table's two decimals) with the NOMAD constant in force.
  QPointF first = series("greenUsed")->at(0);
  const int firstStar = traceStarRows(state().catalogue.catalogStars, port())[1];
  ASSERT_GE(firstStar, 0);
  EXPECT_DOUBLE_EQ(first.x(), state().catalogue.catalogStars[firstStar].bvIndex);
  EXPECT_DOUBLE_EQ(first.y(), double(state().results.measuredRatios[firstStar].green) *
                                  double(state().results.greenNomadFactor));
  EXPECT_NEAR(first.y(), *parseDecimal(port().cell(Control::StringGrid1, 2, 1)) * 0.93, 0.0051);
  EXPECT_NEAR(level("greenHigh") - level("greenMean"), *parseDecimal(port().text(Control::gStdDev)) * 0.93, 0.006);
  // The colour window spans the run's B - V window and the plot's height.
  QAreaSeries* window = nullptr;
  for (QAbstractSeries* s : plot->chart()->series())
    if (s->objectName() == "colourWindow") window = qobject_cast<QAreaSeries*>(s);
  ASSERT_NE(window, nullptr);
  auto* axis = qobject_cast<QValueAxis*>(plot->chart()->axes(Qt::Vertical).front());
  EXPECT_DOUBLE_EQ(window->upperSeries()->at(0).y(), axis->max());
  EXPECT_DOUBLE_EQ(window->lowerSeries()->at(0).y(), axis->min());
  EXPECT_NEAR(window->upperSeries()->at(0).x(), 0.6, 1e-6);
  EXPECT_NEAR(window->upperSeries()->at(1).x(), 0.7, 1e-6);

  doubleClickCell(1, 0);  // the first star out
  EXPECT_EQ(port().cell(Control::StringGrid1, 0, 1), "No");
  EXPECT_EQ(points("greenUsed"), stars - 1);
  EXPECT_EQ(points("greenUnused"), 1);
  EXPECT_EQ(points("blueUnused"), 1);
  EXPECT_NEAR(level("greenMean"), shown(Control::gFact), 0.005);

  QTest::mouseClick(w<QPushButton>(Control::nomadBtn), Qt::LeftButton);  // the NOMAD adjustment off
  settle();
  EXPECT_NEAR(level("greenMean"), shown(Control::gFact), 0.005);
  const int secondStar = traceStarRows(state().catalogue.catalogStars, port())[2];
  ASSERT_GE(secondStar, 0);
  EXPECT_DOUBLE_EQ(series("greenUsed")->at(0).y(), state().results.measuredRatios[secondStar].green);

  QTest::mouseClick(w<QPushButton>(Control::Button7), Qt::LeftButton);  // Remove Outliers
  settle();
  int unused = stars - state().results.starsUsedCount;
  ASSERT_GT(unused, 1);
  EXPECT_EQ(points("greenUnused"), unused);
  EXPECT_EQ(points("greenUsed"), state().results.starsUsedCount);
  saveScreenshot(*plot, "factor-plot.png");

  ScratchFolder out;
  savePictureAs(plot, out.file("plot.png"));
  QImage saved(QString::fromStdString(out.file("plot.png").string()), "PNG");
  EXPECT_GE(saved.width(), 640);
  EXPECT_GE(saved.height(), 400);
}

TEST_F(ResultViews, TheStarMapMarksEveryStarWhereTheImageHoldsItAndTiesItToTheTable) {
  calibrateField();
  w<QAction>(Control::StarMap1)->trigger();
  settle();
  StarMapWindow* map = win().starMap();
  ASSERT_TRUE(map->isVisible());
  StarMapView* view = map->view();
  const std::vector<MapStar>& marks = view->stars();
  EXPECT_EQ(marks.size(), state().catalogue.catalogStars.size());
  ASSERT_FALSE(marks.empty());

  // One used mark per table row, at the row's X and Y; the others not found.
  int used = 0, notFound = 0;
  QImage picture = view->grab().toImage();
  for (const MapStar& mark : marks) {
    if (mark.row == 0) {
      EXPECT_EQ(mark.mark, StarMark::notFound);
      ++notFound;
      continue;
    }
    ++used;
    EXPECT_EQ(mark.mark, StarMark::used);
    EXPECT_EQ(mark.x, *parseInteger(port().cell(Control::StringGrid1, 6, mark.row)));
    EXPECT_EQ(mark.y, *parseInteger(port().cell(Control::StringGrid1, 7, mark.row)));
  }
  EXPECT_EQ(used, starRows());
  EXPECT_GT(notFound, 0) << "the crowded stars of the demo field";

  // The image shows a star inside the mark of the brightest one (the picture
  // and the marks are the same way up), the sky between stars is dark.
  const MapStar& brightest = marks.front();
  QPoint at = view->viewPosition(brightest.x, brightest.y).toPoint();
  EXPECT_GT(qGray(picture.pixel(at)), 150);
  EXPECT_LT(qGray(picture.pixel(3, view->height() / 2)), 80);

  // Pointing at a mark selects its row and shows it; choosing a row rings
  // its star.
  const MapStar& pointed = marks[3];
  ASSERT_GT(pointed.row, 0);
  QPoint over = view->viewPosition(pointed.x, pointed.y).toPoint() + QPoint(2, 1);
  QMouseEvent move(QEvent::MouseMove, over, view->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  settle();
  EXPECT_EQ(table()->currentRow(), pointed.row - 1);
  auto* info = map->findChild<QLabel*>("starMapInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->text().startsWith(QString("Row %1 (used): Yes  1.000").arg(pointed.row))) << info->text().toStdString();
  table()->setCurrentCell(9, 2);
  settle();
  EXPECT_EQ(view->highlightedRow(), 10);

  saveScreenshot(*map, "star-map.png");
  // The saved picture is the map and its legend, not the window's button.
  ScratchFolder out;
  savePictureAs(map, out.file("map.png"));
  QImage saved(QString::fromStdString(out.file("map.png").string()), "PNG");
  QWidget* sheet = map->findChild<QWidget*>("starMapSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(saved.size(), sheet->size());
  EXPECT_EQ(saved.width(), view->width());
  EXPECT_FALSE(sheet->isAncestorOf(map->findChild<QPushButton*>("savePicture")));
  EXPECT_LT(saved.height(), map->height());
}

TEST_F(ResultViews, AFailedRunLeavesThePlotAndTheMapWithTheWholeResultOrNone) {
  calibrateField();
  const int stars = starRows();
  ASSERT_GE(stars, 30);
  w<QAction>(Control::StarMap1)->trigger();
  settle();
  auto typeMaxMag = [&](const char* text) {
    QLineEdit* edit = w<QLineEdit>(Control::edMaxMag);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  auto usedMarks = [&] {
    int used = 0;
    for (const MapStar& mark : win().starMap()->view()->stars()) used += mark.mark == StarMark::used;
    return used;
  };

  // A check before the run fails: the Classic result stays whole, in the
  // table, the plot and the map, and the commands act on all of it.
  w<QAction>(Control::SExtractor1)->trigger();
  typeMaxMag("abc");
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Max magnitude is not a number."});
  EXPECT_EQ(starRows(), stars);
  EXPECT_EQ(port().text(Control::Label33), "Vellumar Classic");
  EXPECT_EQ(points("greenUsed"), stars);
  EXPECT_EQ(usedMarks(), stars);
  EXPECT_TRUE(w<QAction>(Control::SaveCalibratedImages1)->isEnabled());
  QTest::mouseClick(w<QPushButton>(Control::Button7), Qt::LeftButton);  // Remove Outliers
  settle();
  EXPECT_EQ(points("greenUsed") + points("greenUnused"), stars);
  EXPECT_EQ(points("greenUsed"), state().results.starsUsedCount);

  // A run that fails once the result is cleared: nothing of it is left.
  w<QAction>(Control::Vellumar1)->trigger();
  typeMaxMag("abc");
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  EXPECT_EQ(dialogs->texts().size(), 2u);
  EXPECT_EQ(starRows(), 0);
  EXPECT_EQ(points("greenUsed") + points("greenUnused"), 0);
  EXPECT_EQ(win().starMap()->view()->stars().size(), 0u);
  for (Control c : {Control::SaveCalibratedImages1, Control::StarMap1, Control::FactorPlot1})
    EXPECT_FALSE(w<QAction>(c)->isEnabled()) << controlName(c);
  for (Control c : {Control::Button7, Control::nomadBtn})
    EXPECT_FALSE(w<QPushButton>(c)->isEnabled()) << controlName(c);
}

// A field whose brighter stars clip at 16-bit full scale.
class ClippedResultViews : public ResultViews {
 protected:
  synthetic::FieldOptions fieldOptions() const override {
    synthetic::FieldOptions options;
    options.referenceRedFlux = 100000;
    options.seed = 5;
    return options;
  }
};

TEST_F(ClippedResultViews, TheStarMapMarksTheStarsLeftOutAsSaturated) {
  calibrateField();
  ASSERT_GE(state().measurements.saturatedStarCount, 20);
  w<QAction>(Control::StarMap1)->trigger();
  settle();
  int saturated = 0;
  for (const MapStar& mark : win().starMap()->view()->stars())
    if (mark.mark == StarMark::saturated) {
      ++saturated;
      EXPECT_EQ(mark.row, 0);
    }
  EXPECT_EQ(saturated, state().measurements.saturatedStarCount);
}

}  // namespace
}  // namespace vellumar::testing
