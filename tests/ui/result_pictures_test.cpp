// The factor plot and the star map as pictures that tell the truth: tick
// labels that are their grid lines' values, a star taken out seen over the
// others at its own measured place, the result line and one legend in the
// saved plot; the map's arrows against the stars' own sky positions, its
// scale bar, zoom and panning, the map alone in its saved picture; the
// selected star kept through a sort; the two windows placed inside the
// screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>
#include <cmath>

#include "core/number_text.h"
#include "core/star_table_row.h"
#include "ui/factor_plot.h"
#include "ui/owned_window.h"
#include "ui/star_map.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

using ui::FactorPlotWindow;
using ui::StarMapView;
using ui::StarMapWindow;

constexpr double pi = 3.14159265358979323846;

// --- the plot's axes ---

// A label of an axis: its number and where it is drawn (scene).
struct AxisLabel {
  double value;
  QString text;
  QPointF centre;
};

// The numeric labels drawn along one side of the plot area.
std::vector<AxisLabel> axisLabels(QChart& chart, Qt::Orientation orientation) {
  std::vector<AxisLabel> labels;
  const QRectF area = chart.plotArea();
  for (QGraphicsItem* item : chart.scene()->items()) {
    auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
    if (!text || !text->isVisible()) continue;
    bool number = false;
    const double value = text->toPlainText().toDouble(&number);
    if (!number) continue;
    const QPointF centre = text->sceneBoundingRect().center();
    const bool below =
        centre.y() > area.bottom() && centre.x() > area.left() - 30 && centre.x() < area.right() + 30;
    const bool left =
        centre.x() < area.left() && centre.y() > area.top() - 15 && centre.y() < area.bottom() + 15;
    if (orientation == Qt::Horizontal ? below : left) labels.push_back({value, text->toPlainText(), centre});
  }
  return labels;
}

// The scene positions (x of the vertical lines, y of the horizontal ones) of
// the grid lines across the whole plot area.
std::vector<double> gridLines(QChart& chart, Qt::Orientation orientation) {
  std::vector<double> at;
  const QRectF area = chart.plotArea();
  for (QGraphicsItem* item : chart.scene()->items()) {
    auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item);
    if (!line || !line->isVisible()) continue;
    const QLineF l(line->mapToScene(line->line().p1()), line->mapToScene(line->line().p2()));
    if (orientation == Qt::Horizontal && std::abs(l.dx()) < 1e-6 &&
        std::abs(std::abs(l.dy()) - area.height()) < 1)
      at.push_back(l.x1());
    if (orientation == Qt::Vertical && std::abs(l.dy()) < 1e-6 &&
        std::abs(std::abs(l.dx()) - area.width()) < 1)
      at.push_back(l.y1());
  }
  return at;
}

// Every label stands at a grid line and is that line's value; every grid
// line inside the area has its label.
void expectLabelsAreGridValues(QChart& chart, Qt::Orientation orientation) {
  SCOPED_TRACE(orientation == Qt::Horizontal ? "B - V axis" : "factor axis");
  const QRectF area = chart.plotArea();
  const std::vector<AxisLabel> labels = axisLabels(chart, orientation);
  const std::vector<double> lines = gridLines(chart, orientation);
  ASSERT_GE(labels.size(), 3u);
  auto valueAt = [&](double scene) {
    QPointF point =
        orientation == Qt::Horizontal ? QPointF(scene, area.center().y()) : QPointF(area.center().x(), scene);
    QPointF value = chart.mapToValue(point);
    return orientation == Qt::Horizontal ? value.x() : value.y();
  };
  for (const AxisLabel& label : labels) {
    const double labelAt = orientation == Qt::Horizontal ? label.centre.x() : label.centre.y();
    auto nearest = std::min_element(lines.begin(), lines.end(), [&](double a, double b) {
      return std::abs(a - labelAt) < std::abs(b - labelAt);
    });
    ASSERT_NE(nearest, lines.end());
    EXPECT_LT(std::abs(*nearest - labelAt), 3) << label.text.toStdString() << " stands at no grid line";
    EXPECT_NEAR(valueAt(*nearest), label.value, 1e-7) << label.text.toStdString();
  }
  for (double line : lines) {
    const bool inside = orientation == Qt::Horizontal ? line > area.left() + 1 && line < area.right() - 1
                                                      : line > area.top() + 1 && line < area.bottom() - 1;
    if (!inside) continue;
    const bool labelled = std::any_of(labels.begin(), labels.end(), [&](const AxisLabel& label) {
      return std::abs((orientation == Qt::Horizontal ? label.centre.x() : label.centre.y()) - line) < 3;
    });
    EXPECT_TRUE(labelled) << "the grid line at " << valueAt(line) << " has no label";
  }
}

struct AxisCase {
  const char* name;
  float bvMin, bvMax;  // the colour window
  double pointBv[2];   // two stars
  double green[2], blue[2];
};
void PrintTo(const AxisCase& c, std::ostream* out) { *out << c.name; }

class PlotAxes : public WindowFixture, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(PlotAxes, EveryTickLabelIsItsGridLinesValue) {
  const AxisCase& c = GetParam();
  open();
  FactorPlotWindow plot(port(), &win());
  FactorPlotData data;
  data.window = {c.bvMin, c.bvMax, 0.2f, 0.6f};
  for (int i = 0; i < 2; ++i) data.points.push_back({i + 1, c.pointBv[i], c.green[i], c.blue[i], true});
  plot.show();
  plot.draw(data);
  settle();
  expectLabelsAreGridValues(*plot.chart(), Qt::Horizontal);
  expectLabelsAreGridValues(*plot.chart(), Qt::Vertical);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PlotAxes,
    ::testing::Values(
        // The demo's window 0.6 to 0.7, padded to 0.595 .. 0.705.
        AxisCase{"DemoWindow", 0.6f, 0.7f, {0.61, 0.69}, {1.16, 1.17}, {1.40, 1.42}},
        AxisCase{"WideColours", 0.6f, 0.7f, {-0.31, 1.83}, {0.74, 1.9}, {1.1, 2.6}},
        AxisCase{"NarrowWindow", 0.648f, 0.652f, {0.6485, 0.6515}, {1.001, 1.004}, {0.999, 1.003}},
        AxisCase{"LargeFactors", 0.6f, 0.7f, {0.62, 0.66}, {3.3, 17.0}, {5.0, 41.0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundTicks, StepsAreOneTwoOrFiveTimesAPowerOfTenWithTheirDecimals) {
  struct Case {
    double min, max;
    double interval;
    const char* format;
  };
  for (const Case& c :
       {Case{0.595, 0.705, 0.02, "%.2f"}, Case{-0.4, 1.9, 0.5, "%.1f"}, Case{0.9, 1.5, 0.1, "%.1f"},
        Case{0.6475, 0.6525, 0.001, "%.3f"}, Case{0, 40, 10, "%.0f"}, Case{2.1, 2.1, 0.2, "%.1f"}}) {
    QValueAxis axis;
    ui::setRoundTicks(axis, c.min, c.max, 6, false);
    SCOPED_TRACE(std::to_string(c.min) + " .. " + std::to_string(c.max));
    EXPECT_EQ(axis.tickType(), QValueAxis::TicksDynamic);
    EXPECT_DOUBLE_EQ(axis.tickAnchor(), 0.0);
    EXPECT_NEAR(axis.tickInterval(), c.interval, 1e-12);
    EXPECT_EQ(axis.labelFormat().toStdString(), c.format);
  }
  // Snapped, the range is whole intervals.
  QValueAxis axis;
  ui::setRoundTicks(axis, 1.09, 1.47, 6, true);
  EXPECT_DOUBLE_EQ(axis.min(), 1.0);
  EXPECT_DOUBLE_EQ(axis.max(), 1.5);
}

// --- the plot and the map after a calibration of the demo field ---

class ResultPictures : public FieldWindowFixture {
 protected:
  QTableWidget* table() { return w<QTableWidget>(Control::StringGrid1); }
  QXYSeries* series(const char* name) {
    for (QAbstractSeries* s : win().factorPlot()->chart()->series())
      if (s->objectName() == name) return qobject_cast<QXYSeries*>(s);
    ADD_FAILURE() << "no series " << name;
    return nullptr;
  }
  // Where a value of the plot lies in its picture.
  QPoint inPicture(const QPointF& value) {
    FactorPlotWindow* plot = win().factorPlot();
    QPointF scene = plot->chart()->mapToPosition(value, series("greenUsed"));
    QPoint inView = plot->chartView()->mapFromScene(scene);
    return plot->chartView()->mapTo(plot->findChild<QWidget*>("factorSheet"), inView);
  }
  StarMapView* openMap() {
    w<QAction>(Control::StarMap1)->trigger();
    settle();
    EXPECT_TRUE(win().starMap()->isVisible());
    return win().starMap()->view();
  }
};

bool greenish(QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }
bool whitish(QColor c) { return c.red() > 225 && c.green() > 225 && c.blue() > 225; }

TEST_F(ResultPictures, AStarTakenOutIsSeenOverTheOthersAndTheSavedPlotCarriesTheResult) {
  calibrateField();
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  QXYSeries* used = series("greenUsed");
  ASSERT_GE(used->count(), 30);
  // The used star with the most neighbours within a mark's width: the one
  // hardest to see.
  int crowded = 0, mostNeighbours = -1;
  for (int i = 0; i < used->count(); ++i) {
    int neighbours = 0;
    for (int j = 0; j < used->count(); ++j)
      neighbours += i != j && QLineF(inPicture(used->at(i)), inPicture(used->at(j))).length() < 6;
    if (neighbours > mostNeighbours) mostNeighbours = neighbours, crowded = i;
  }
  ASSERT_GE(mostNeighbours, 1) << "the demo field's stars lie close";
  const QPointF star = used->at(crowded);
  // Its row: the table row of the point (the points follow the table order).
  int row = 0;
  for (int r = 1, k = 0; r < port().rowCount(Control::StringGrid1); ++r)
    if (port().cell(Control::StringGrid1, 0, r) == "Yes" && k++ == crowded) row = r;
  ASSERT_GT(row, 0);
  const QPoint at = inPicture(star);
  EXPECT_TRUE(greenish(win().factorPlot()->picture().toImage().pixelColor(at)));

  doubleClickCell(row, 0);  // the star taken out
  ASSERT_EQ(port().cell(Control::StringGrid1, 0, row), "No");
  QXYSeries* unused = series("greenUnused");
  ASSERT_EQ(unused->count(), 1);
  EXPECT_EQ(unused->at(0), star) << "at the same, measured place";
  const QImage picture = win().factorPlot()->picture().toImage();
  // Its hollow diamond is drawn whole over the used marks: filled with the
  // background inside, outlined in green.
  EXPECT_TRUE(whitish(picture.pixelColor(at))) << picture.pixelColor(at).name().toStdString();
  bool outlined = false;
  for (int dy = 3; dy <= 7; ++dy) outlined = outlined || greenish(picture.pixelColor(at + QPoint(0, -dy)));
  EXPECT_TRUE(outlined);

  // The saved picture: the result line over the chart, one legend below,
  // no button.
  FactorPlotWindow* plot = win().factorPlot();
  const std::string expected =
      "R 1.00   G " + port().text(Control::gFact) + " \u00b1 " + port().text(Control::gStdDev) + "   B " +
      port().text(Control::bFact) + " \u00b1 " + port().text(Control::bStdDev) + "   " +
      std::to_string(state().results.starsUsedCount) + " of " +
      std::to_string(state().results.starsUsedCount + 1) + " stars   Vellumar Classic   NOMAD, adjustment on";
  EXPECT_EQ(plot->resultLine()->text().toStdString(), expected);
  ScratchFolder out;
  chosen.push_back({out.file("plot.png").string()});
  plot->findChild<QPushButton*>("savePicture")->click();
  settle();
  QImage saved(QString::fromStdString(out.file("plot.png").string()), "PNG");
  QWidget* sheet = plot->findChild<QWidget*>("factorSheet");
  EXPECT_EQ(saved.size(), sheet->size());
  EXPECT_TRUE(sheet->isAncestorOf(plot->resultLine()));
  EXPECT_TRUE(sheet->isAncestorOf(plot->findChild<QWidget*>("factorLegend")));
  EXPECT_FALSE(sheet->isAncestorOf(plot->findChild<QPushButton*>("savePicture")));
  EXPECT_FALSE(plot->chart()->legend()->isVisible()) << "the chart's own legend would name every series";
  // The result line is drawn into the picture: dark letters in its band.
  const QRect band = plot->resultLine()->geometry();
  int dark = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x) dark += qGray(saved.pixel(x, y)) < 100;
  EXPECT_GT(dark, 200);
}

TEST_F(ResultPictures, SortingKeepsTheSelectedStarSelectedInTheTableAndOnTheMap) {
  calibrateField();
  StarMapView* view = openMap();
  const int row = 7;
  QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                    table()->visualItemRect(table()->item(row - 1, 4)).center());
  settle();
  ASSERT_EQ(port().currentRow(Control::StringGrid1), row);
  const std::array<std::string, 4> star = {
      port().cell(Control::StringGrid1, 4, row), port().cell(Control::StringGrid1, 5, row),
      port().cell(Control::StringGrid1, 6, row), port().cell(Control::StringGrid1, 7, row)};
  ASSERT_EQ(view->highlightedRow(), row);
  // A double-click on the blue column's title sorts by it.
  QHeaderView* header = table()->horizontalHeader();
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                     QPoint(header->sectionPosition(3) + 5, header->height() / 2));
  settle();
  const int now = port().currentRow(Control::StringGrid1);
  ASSERT_GT(now, 0);
  EXPECT_NE(now, row) << "the sort moved the star";
  EXPECT_EQ((std::array<std::string, 4>{
                port().cell(Control::StringGrid1, 4, now), port().cell(Control::StringGrid1, 5, now),
                port().cell(Control::StringGrid1, 6, now), port().cell(Control::StringGrid1, 7, now)}),
            star);
  EXPECT_EQ(view->highlightedRow(), now);
  // The ring is on the same star: its mark at the star's X and Y.
  const auto ringed = std::find_if(view->stars().begin(), view->stars().end(),
                                   [&](const MapStar& mark) { return mark.row == now; });
  ASSERT_NE(ringed, view->stars().end());
  EXPECT_EQ(formatInteger(ringed->x, 4), star[2]);
  EXPECT_EQ(formatInteger(ringed->y, 4), star[3]);
}

TEST_F(ResultPictures, TheWheelZoomsAboutThePointerADragPansAndAClickStillChoosesAStar) {
  calibrateField();
  StarMapView* view = openMap();
  const std::vector<MapStar>& marks = view->stars();
  ASSERT_GE(marks.size(), 30u);
  // The zoom about the brightest star, which stays under the pointer.
  const MapStar& a = marks.front();
  const MapStar& b = marks[5];
  const QPointF anchor = view->viewPosition(a.x, a.y);
  const double apart = QLineF(anchor, view->viewPosition(b.x, b.y)).length();
  auto wheel = [&](QPointF at, int notches) {
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
    settle();
  };

  wheel(anchor, 2);
  EXPECT_DOUBLE_EQ(view->zoom(), 1.25 * 1.25);
  EXPECT_LT(QLineF(view->viewPosition(a.x, a.y), anchor).length(), 0.01)
      << "the star under the pointer stays";
  EXPECT_NEAR(QLineF(view->viewPosition(a.x, a.y), view->viewPosition(b.x, b.y)).length(), apart * 1.5625,
              0.01);
  // The picture is drawn at the zoom: the brightest star's light lies in
  // its mark.
  EXPECT_GT(qGray(view->grab().toImage().pixel(anchor.toPoint())), 150);
  // The scale bar follows the zoom.
  EXPECT_FALSE(view->scaleBarText().isEmpty());

  // A drag moves the picture and its marks with the pointer, and chooses
  // no star.
  const int current = port().currentRow(Control::StringGrid1);
  const QPointF before = view->viewPosition(a.x, a.y);
  const QPoint press(view->width() / 2, view->height() / 2);
  QTest::mousePress(view, Qt::LeftButton, {}, press);
  for (int step = 1; step <= 4; ++step) {
    QMouseEvent move(QEvent::MouseMove, press + QPoint(-10 * step, -6 * step), view->mapToGlobal(press),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
  }
  QTest::mouseRelease(view, Qt::LeftButton, {}, press + QPoint(-40, -24));
  settle();
  EXPECT_LT(QLineF(view->viewPosition(a.x, a.y), before + QPointF(-40, -24)).length(), 0.01);
  EXPECT_EQ(port().currentRow(Control::StringGrid1), current);

  // A click on a mark chooses its star.
  const MapStar* shown = nullptr;
  for (const MapStar& mark : marks)
    if (mark.row > 0 &&
        view->rect().adjusted(20, 20, -20, -20).contains(view->viewPosition(mark.x, mark.y).toPoint()))
      shown = &mark;
  ASSERT_NE(shown, nullptr);
  QTest::mouseClick(view, Qt::LeftButton, {}, view->viewPosition(shown->x, shown->y).toPoint());
  settle();
  EXPECT_EQ(port().currentRow(Control::StringGrid1), shown->row);

  // Zoom ends at the whole picture and at the most the view allows.
  wheel(anchor, -30);
  EXPECT_DOUBLE_EQ(view->zoom(), 1.0);
  EXPECT_LT(QLineF(view->viewPosition(a.x, a.y), anchor).length(), 0.01) << "the whole picture as at first";
  wheel(anchor, 60);
  EXPECT_DOUBLE_EQ(view->zoom(), view->maxZoom());
}

// --- the arrows against the plate solution ---

struct OrientationCase {
  const char* name;
  synthetic::PlateSolution plate;
  double rotation;
  bool eastLeft;
  bool mirrored;  // the colour images' rows reversed, "Flip The RGB Data Vertically" ticked
};
void PrintTo(const OrientationCase& c, std::ostream* out) { *out << c.name; }

class MapOrientation : public ResultPictures, public ::testing::WithParamInterface<OrientationCase> {
 protected:
  synthetic::FieldOptions fieldOptions() const override {
    synthetic::FieldOptions options;
    options.plateSolution = GetParam().plate;
    options.rotation = GetParam().rotation;
    options.eastLeft = GetParam().eastLeft;
    options.mirrorRgb = GetParam().mirrored;
    return options;
  }
};

// The direction in which a sky coordinate grows across the view, fitted
// over every mark (coordinate = a + b x + c y): the stars' own positions,
// independent of the transforms the arrows come from. Also the size of the
// gradient (coordinate units per view pixel).
QPointF gradient(const std::vector<QPointF>& at, const std::vector<double>& value, double& perPixel) {
  double n = 0, sx = 0, sy = 0, sv = 0, sxx = 0, sxy = 0, syy = 0, sxv = 0, syv = 0;
  for (size_t i = 0; i < at.size(); ++i) {
    const double x = at[i].x(), y = at[i].y(), v = value[i];
    n += 1, sx += x, sy += y, sv += v, sxx += x * x, sxy += x * y, syy += y * y, sxv += x * v, syv += y * v;
  }
  const double cxx = sxx - sx * sx / n, cxy = sxy - sx * sy / n, cyy = syy - sy * sy / n;
  const double cxv = sxv - sx * sv / n, cyv = syv - sy * sv / n;
  const double det = cxx * cyy - cxy * cxy;
  const QPointF g((cyy * cxv - cxy * cyv) / det, (cxx * cyv - cxy * cxv) / det);
  perPixel = std::hypot(g.x(), g.y());
  return g / perPixel;
}

double angleBetween(QPointF a, QPointF b) {
  return std::abs(std::remainder(std::atan2(a.y(), a.x()) - std::atan2(b.y(), b.x()), 2 * pi)) * 180 / pi;
}

TEST_P(MapOrientation, NorthAndEastPointWhereTheStarsDeclinationAndRightAscensionGrow) {
  // The flip ticked once the files are chosen (choosing the plate-solved
  // image clears it): with it off, the mirrored colour images would not fit
  // the plate solution, and the fit check would say so.
  chooseTheField();
  if (GetParam().mirrored) w<QCheckBox>(Control::flipForPixInsight)->setChecked(true);
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  StarMapView* view = openMap();
  ASSERT_EQ(view->stars().size(), state().catalogue.catalogStars.size());
  std::vector<QPointF> at;
  std::vector<double> dec, ra;
  const double cosDec = std::cos(state().images.imageInfo[wcsIndex].centerDec * pi / 180);
  for (size_t i = 0; i < view->stars().size(); ++i) {
    at.push_back(view->viewPosition(view->stars()[i].x, view->stars()[i].y));
    dec.push_back(state().catalogue.catalogStars[i].dec);
    ra.push_back(state().catalogue.catalogStars[i].ra * cosDec);
  }
  double degreesPerPixel = 0, unused = 0;
  const QPointF north = gradient(at, dec, degreesPerPixel);
  const QPointF east = gradient(at, ra, unused);
  ASSERT_TRUE(view->northOnScreen() && view->eastOnScreen());
  EXPECT_LT(angleBetween(*view->northOnScreen(), north), 1.0);
  EXPECT_LT(angleBetween(*view->eastOnScreen(), east), 1.0);

  // The scale bar's length is its caption's on the sky.
  const QString caption = view->scaleBarText();
  ASSERT_FALSE(caption.isEmpty());
  const double unit = caption.endsWith(QChar(0x2033)) ? 1 : caption.endsWith(QChar(0x2032)) ? 60 : 3600;
  const double arcseconds = caption.chopped(1).toDouble() * unit;
  EXPECT_NEAR(view->scaleBarPixels() * degreesPerPixel * 3600, arcseconds, 0.02 * arcseconds);
  EXPECT_LE(view->scaleBarPixels(), view->width() / 5.0);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MapOrientation,
    ::testing::Values(
        OrientationCase{"NorthUpEastLeft", synthetic::PlateSolution::CdeltCrota, 0, true, false},
        OrientationCase{"Rotated30EastRight", synthetic::PlateSolution::CdeltCrota, 30, false, false},
        OrientationCase{"CdMatrixRotated", synthetic::PlateSolution::CdMatrix, -70, true, false},
        OrientationCase{"PcMatrixThroughWcslib", synthetic::PlateSolution::PcMatrix, 120, true, false},
        OrientationCase{"MirroredColourImages", synthetic::PlateSolution::CdeltCrota, 15, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- placement ---

struct PlaceCase {
  const char* name;
  QRect owner;
  QSize frame;
  QRect available;
  ui::Side side;
  QPoint expected;
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, BesideTheOwnerAndInsideTheAvailableArea) {
  const PlaceCase& c = GetParam();
  const QPoint at = ui::besidePosition(c.owner, c.frame, c.available, c.side);
  EXPECT_EQ(at, c.expected);
  if (c.frame.width() <= c.available.width() && c.frame.height() <= c.available.height())
    EXPECT_TRUE(c.available.contains(QRect(at, c.frame))) << at.x() << ", " << at.y();
}

// The main window's frame (653 x 511) centred on the screen; the plot's and
// the map's frames about as large as they are.
INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         ::testing::Values(PlaceCase{"RoomOnThePreferredSide",
                                                     {100, 100, 653, 511},
                                                     {760, 620},
                                                     {0, 0, 1920, 1080},
                                                     ui::Side::right,
                                                     {765, 100}},
                                           PlaceCase{"RoomOnTheOtherSideOnly",
                                                     {1200, 100, 653, 511},
                                                     {760, 620},
                                                     {0, 0, 1920, 1080},
                                                     ui::Side::right,
                                                     {428, 100}},
                                           PlaceCase{"Screen1280x800Plot",
                                                     {313, 144, 653, 511},
                                                     {760, 620},
                                                     {0, 0, 1280, 800},
                                                     ui::Side::right,
                                                     {520, 144}},
                                           PlaceCase{"Screen1280x800Map",
                                                     {313, 144, 653, 511},
                                                     {920, 700},
                                                     {0, 0, 1280, 800},
                                                     ui::Side::left,
                                                     {360, 100}},
                                           PlaceCase{"Screen1600x1000Plot",
                                                     {473, 244, 653, 511},
                                                     {760, 620},
                                                     {0, 0, 1600, 1000},
                                                     ui::Side::right,
                                                     {840, 244}},
                                           PlaceCase{"Screen1600x1000PanelOnTheRight",
                                                     {473, 244, 653, 511},
                                                     {760, 620},
                                                     {0, 0, 1536, 1000},
                                                     ui::Side::right,
                                                     {0, 244}},
                                           PlaceCase{"LargerThanTheScreen",
                                                     {313, 144, 653, 511},
                                                     {1400, 900},
                                                     {0, 0, 1280, 800},
                                                     ui::Side::right,
                                                     {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
