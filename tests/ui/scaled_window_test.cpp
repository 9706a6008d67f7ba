// The main window and the calculator at the screen's scale: every caption
// fits its widget, and the tables' grid lines are of one width. The suite
// runs at the scale of the test process (QT_SCALE_FACTOR), once as it is and
// once more at 125 % and at 200 % (tests/ui/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <sstream>

#include "ui/string_grid.h"
#include "ui/wrapping_group_box.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

// The scale the process was started with.
double scaleOfTheRun() {
  const char* scale = std::getenv("QT_SCALE_FACTOR");
  return scale && *scale ? std::atof(scale) : 1.0;
}

// One caption and the room its widget gives it, in pixels.
struct Fit {
  std::string where;
  QString text;
  int needed = 0;
  int room = 0;
  int neededHeight = 0;
  int roomHeight = 0;
  bool fits() const { return needed <= room && neededHeight <= roomHeight; }
};

std::string nameOf(const QWidget* w) {
  return w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                   : w->objectName().toStdString();
}

// The caption's extent as the style draws it: "&&" shows one ampersand and
// "&X" underlines X.
QSize captionSize(const QWidget* w, const QString& text) {
  return QFontMetrics(w->font()).size(Qt::TextShowMnemonic, text);
}

Fit labelFit(QLabel* l) {
  const QSize size = captionSize(l, l->text());
  const int m = l->margin();
  const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
  return {nameOf(l), l->text(), size.width(), room.width(), size.height(), room.height()};
}

Fit buttonFit(QAbstractButton* b) {
  QStyleOptionButton option;
  option.initFrom(b);
  option.text = b->text();
  const bool box = qobject_cast<QCheckBox*>(b) != nullptr;
  const QRect room = b->style()->subElementRect(
      box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, b);
  const QSize size = captionSize(b, b->text());
  return {nameOf(b), b->text(), size.width(), room.width(), size.height(), room.height()};
}

// A group box title stands inside the box (the box clips what does not).
Fit titleFit(QGroupBox* g) {
  if (auto* wrapping = qobject_cast<ui::WrappingGroupBox*>(g)) {
    const QRect room = wrapping->titleRect().intersected(g->rect());
    const QRect lines =
        g->fontMetrics().boundingRect(wrapping->titleRect(), wrapping->titleFlags, g->title());
    return {nameOf(g), g->title(), lines.width(), room.width(), lines.height(), room.height()};
  }
  QStyleOptionGroupBox option;
  option.initFrom(g);
  option.text = g->title();
  option.lineWidth = 1;
  option.textAlignment = g->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
  const QSize size = captionSize(g, g->title());
  const QRect inside = label.intersected(g->rect());
  return {nameOf(g),
          g->title(),
          std::max(size.width(), label.width()),
          inside.width(),
          std::max(size.height(), label.height()),
          inside.height()};
}

std::vector<Fit> headerFits(QTableWidget* table) {
  std::vector<Fit> fits;
  QHeaderView* header = table->horizontalHeader();
  for (int section = 0; section < header->count(); ++section) {
    const QTableWidgetItem* item = table->horizontalHeaderItem(section);
    if (!item || item->text().isEmpty()) continue;
    QStyleOptionHeader option;
    option.initFrom(header);
    option.rect =
        QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
    option.section = section;
    option.text = item->text();
    option.textAlignment = Qt::Alignment(item->textAlignment());
    const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    const QSize size = QFontMetrics(header->font()).size(0, item->text());
    fits.push_back({nameOf(table) + " column " + std::to_string(section), item->text(), size.width(),
                    room.width(), size.height(), room.height()});
  }
  return fits;
}

// The widgets of type T on `window` itself (not on the windows it owns).
template <class T>
std::vector<T*> widgetsOn(QWidget* window) {
  std::vector<T*> found;
  for (T* w : window->findChildren<T*>())
    if (w->window() == window) found.push_back(w);
  return found;
}

// Every caption of `window` as it stands now.
std::vector<Fit> captionFits(QWidget* window) {
  std::vector<Fit> fits;
  for (QLabel* l : widgetsOn<QLabel>(window))
    if (!l->text().isEmpty()) fits.push_back(labelFit(l));
  for (QAbstractButton* b : widgetsOn<QAbstractButton>(window))
    // Cancel of the progress panel is a button of no height that Esc clicks.
    if (!b->text().isEmpty() && b->objectName() != "Button4") fits.push_back(buttonFit(b));
  for (QGroupBox* g : widgetsOn<QGroupBox>(window))
    if (!g->title().isEmpty()) fits.push_back(titleFit(g));
  for (QTableWidget* t : widgetsOn<QTableWidget>(window))
    for (const Fit& f : headerFits(t)) fits.push_back(f);
  return fits;
}

// The widgets of `window` that stick out of the widget they stand on.
std::string outsiders(QWidget* window) {
  std::ostringstream out;
  for (QWidget* w : widgetsOn<QWidget>(window)) {
    const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                         qobject_cast<QGroupBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                         qobject_cast<QTableWidget*>(w);
    if (control && !w->isHidden() && w->parentWidget() && w->height() > 0 &&
        !w->parentWidget()->rect().contains(w->geometry()))
      out << nameOf(w) << " stands outside " << nameOf(w->parentWidget()) << "\n";
  }
  return out.str();
}

std::string misfits(const std::vector<Fit>& fits) {
  std::ostringstream out;
  for (const Fit& f : fits)
    if (!f.fits())
      out << f.where << " \"" << f.text.toStdString() << "\" needs " << f.needed << "x" << f.neededHeight
          << ", has " << f.room << "x" << f.roomHeight << "\n";
  return out.str();
}

class Scaled : public WindowFixture {
 protected:
  void SetUp() override {
    open();
    ASSERT_DOUBLE_EQ(win().devicePixelRatioF(), scaleOfTheRun());
  }
  QWidget* openCalculator() {
    w<QAction>(Control::Manual1)->trigger();
    auto* calculator = qobject_cast<QWidget*>(port().object(Control::Form6));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(calculator));
    return calculator;
  }
};

TEST_F(Scaled, EveryCaptionFitsItsWidget) {
  // The longest texts the captions take while the program runs.
  const std::pair<Control, const char*> shownLater[] = {
      {Control::Label28, "Sum File"},
      {Control::raLabel, "23:59:59"},
      {Control::decLabel, "-89:59:59"},
      {Control::searLabel, "9999.9 ArcMin"},
      {Control::Label33, "SExtractor Relaxed"},
      {Control::Label33, "Star Centers Only"},
      {Control::starsUsed, "99999 star(s) used, 9999 saturated."},
      {Control::rFact, "100.00"},
      {Control::gFact, "100.00"},
      {Control::bFact, "100.00"},
      {Control::gStdDev, "100.00"},
      {Control::bRMS, "100.00"},
      {Control::nomadBtn, "Turn NOMAD Adj ON"},
      {Control::progressLabel, "Running SExtractor on Green file"},
      {Control::serverLabel, "Downloading from SAAO, South Africa"},
      {Control::FTPlabel, "99999 KB"},
      {Control::Label27, "The latest version is 10.10.10"},
      {Control::Form6_Label1, "100.000"},
      {Control::Form6_Label2, "100.000"},
  };
  QWidget* calculator = openCalculator();
  std::vector<Fit> fits = captionFits(&win());
  for (const Fit& f : captionFits(calculator)) fits.push_back(f);
  EXPECT_GT(fits.size(), 40u);
  for (auto [control, text] : shownLater) {
    port().setText(control, text);
    auto* widget = qobject_cast<QWidget*>(port().object(control));
    ASSERT_NE(widget, nullptr) << controlName(control);
    if (auto* l = qobject_cast<QLabel*>(widget))
      fits.push_back(labelFit(l));
    else if (auto* b = qobject_cast<QAbstractButton*>(widget))
      fits.push_back(buttonFit(b));
  }
  EXPECT_EQ(misfits(fits), "") << "at scale " << scaleOfTheRun();
  EXPECT_EQ(outsiders(&win()) + outsiders(calculator), "");
}

// The about and disclaimer windows name both catalogues and credit Gaia's
// makers: every caption fits at the run's scale, the disclaimer's wrapped
// paragraphs included (measured as they wrap, with no word cut).
TEST_F(Scaled, TheAboutAndDisclaimerTextsFitTheirWindows) {
  std::vector<Fit> fits;
  for (Control item : {Control::About1, Control::DisclaimersandCopyright1}) {
    w<QAction>(item)->trigger();
    QWidget* window = qobject_cast<QWidget*>(port().object(item == Control::About1 ? Control::Form4 : Control::Form5));
    ASSERT_NE(window, nullptr) << controlName(item);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (QLabel* l : widgetsOn<QLabel>(window)) {
      if (!l->wordWrap()) {
        fits.push_back(labelFit(l));
        continue;
      }
      const QRect room = l->contentsRect();
      const QRect lines = l->fontMetrics().boundingRect(room, Qt::TextWordWrap | int(l->alignment()), l->text());
      fits.push_back({nameOf(l), l->text(), lines.width(), room.width(), lines.height(), room.height()});
    }
    for (QAbstractButton* b : widgetsOn<QAbstractButton>(window)) fits.push_back(buttonFit(b));
    EXPECT_EQ(outsiders(window), "");
    window->close();
  }
  EXPECT_GE(fits.size(), 8u);
  EXPECT_EQ(misfits(fits), "") << "at scale " << scaleOfTheRun();
}

// The widths of the runs of `colour` along one line of device pixels of
// `picture`, from `from` in steps of `step` to the picture's edge.
std::vector<int> runsOf(const QImage& picture, QRgb colour, QPoint from, QPoint step) {
  std::vector<int> runs;
  int run = 0;
  for (QPoint p = from; picture.rect().contains(p); p += step) {
    if (picture.pixel(p) == colour) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run > 0) runs.push_back(run);
  return runs;
}

// Across the middle of the first row and down the middle of the first
// column of an empty grid: one line after each column and each row shown,
// every line equally wide (one device pixel up to 200 %), so that no line is
// doubled.
void expectEvenGridLines(ui::StringGrid* grid) {
  SCOPED_TRACE(nameOf(grid));
  const qreal scale = grid->viewport()->devicePixelRatioF();
  const QImage picture = grid->viewport()->grab().toImage();
  ASSERT_EQ(picture.width(), qRound(grid->viewport()->width() * scale));
  const int lineWidth = grid->gridLineWidth();
  EXPECT_EQ(lineWidth, scale < 2 ? 1 : 2);
  const QRgb colour = grid->gridColour().rgb();
  const int middleOfRow = qRound((grid->rowViewportPosition(0) + grid->rowHeight(0) / 2.0) * scale);
  const int middleOfColumn = qRound((grid->columnViewportPosition(0) + grid->columnWidth(0) / 2.0) * scale);
  const std::vector<int> across = runsOf(picture, colour, {0, middleOfRow}, {1, 0});
  const std::vector<int> down = runsOf(picture, colour, {middleOfColumn, 0}, {0, 1});
  int rowsShown = 0;
  for (int row = 0; row < grid->rowCount(); ++row)
    if (grid->rowViewportPosition(row) + grid->rowHeight(row) <= grid->viewport()->height()) ++rowsShown;
  EXPECT_EQ(across, std::vector<int>(grid->columnCount(), lineWidth));
  EXPECT_EQ(down, std::vector<int>(rowsShown, lineWidth));
}

TEST_F(Scaled, TheGridLinesOfBothTablesAreEquallyWide) {
  auto* starTable = qobject_cast<ui::StringGrid*>(port().object(Control::StringGrid1));
  ASSERT_NE(starTable, nullptr);
  expectEvenGridLines(starTable);
  openCalculator();
  auto* calculatorGrid = qobject_cast<ui::StringGrid*>(port().object(Control::StringGrid2));
  ASSERT_NE(calculatorGrid, nullptr);
  expectEvenGridLines(calculatorGrid);
}

}  // namespace
}  // namespace vellumar::testing
