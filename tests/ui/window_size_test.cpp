// The main window opens at its default size, which is also its smallest; a
// larger window gives the star table more rows (and the file fields more of
// their paths), and back at the default size every control stands where it
// stood, the picture pixel for pixel the one it showed before. Under a real
// X server with a window manager (tests/ui) the window manager is told so
// and maximises the window.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <map>

#include "ui_harness.h"

namespace vellumar::testing {
namespace {}  // namespace
}  // namespace vellumar::testing

QT_BEGIN_NAMESPACE
// Places as gtest prints them.
inline void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
QT_END_NAMESPACE

namespace vellumar::testing {
namespace {

constexpr QSize defaultClient(637, 463);

class WindowSize : public FieldWindowFixture {
 protected:
  QWidget* client() { return win().centralWidget(); }
  QTableWidget* table() { return w<QTableWidget>(Control::StringGrid1); }
  // The star table's rows the view shows whole.
  int wholeRowsShown() {
    int rows = 0;
    for (int r = 0; r < table()->rowCount(); ++r)
      if (table()->viewport()->rect().contains(table()->visualRect(table()->model()->index(r, 0)))) ++rows;
    return rows;
  }
  // Every control of the client area and of its panels at its place, in
  // the client area's coordinates (the workings of the table and memos left
  // out: they follow their widget).
  std::map<std::string, QRect> places() {
    std::map<std::string, QRect> out;
    int unnamed = 0;
    for (QWidget* widget : client()->findChildren<QWidget*>()) {
      bool inside = false;
      for (QWidget* up = widget->parentWidget(); up != client(); up = up->parentWidget())
        inside = inside || qobject_cast<QAbstractScrollArea*>(up) != nullptr;
      if (inside) continue;
      const std::string name = widget->objectName().isEmpty()
                                   ? widget->metaObject()->className() + std::to_string(unnamed++)
                                   : widget->objectName().toStdString();
      out[name] = QRect(widget->mapTo(client(), QPoint(0, 0)), widget->size());
    }
    return out;
  }
  void resizeClient(QSize size) {
    win().resize(win().size() + size - client()->size());
    settle();
  }
};

TEST_F(WindowSize, ALargerWindowShowsMoreRowsAndTheDefaultSizeItsOwnPicture) {
  calibrateField();
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  ASSERT_GE(table()->rowCount(), 100);
  ASSERT_EQ(client()->size(), defaultClient);
  const int rowsAtDefault = wholeRowsShown();
  EXPECT_EQ(rowsAtDefault, 10);
  const std::map<std::string, QRect> atDefault = places();
  const QImage picture = win().grab().toImage();

  // 300 pixels wider and 340 higher: 20 more rows of 17 pixels, the
  // right-hand column at the right edge, the fields and the table wider.
  const QSize extra(300, 340);
  resizeClient(defaultClient + extra);
  ASSERT_EQ(client()->size(), defaultClient + extra);
  EXPECT_EQ(wholeRowsShown(), rowsAtDefault + 20);
  const std::map<std::string, QRect> grown = places();
  auto moved = [&](const char* name) { return grown.at(name).topLeft() - atDefault.at(name).topLeft(); };
  auto widened = [&](const char* name) { return grown.at(name).size() - atDefault.at(name).size(); };
  EXPECT_EQ(widened("StringGrid1"), extra);
  int columns = 0;
  for (int c = 0; c < table()->columnCount(); ++c) columns += table()->columnWidth(c);
  EXPECT_EQ(columns, 9 * 44 + extra.width());
  for (const char* field : {"Edit1", "Edit2", "Edit3", "Edit5"}) {
    EXPECT_EQ(widened(field), QSize(extra.width(), 0)) << field;
    EXPECT_EQ(moved(field), QPoint(0, 0)) << field;
  }
  for (const char* right : {"edMinMag", "deadZone", "Button10", "bvPanel", "bvMin", "gbPanel", "blueConstant",
                            "nomadBtn", "Button3", "Button7"}) {
    EXPECT_EQ(moved(right), QPoint(extra.width(), 0)) << right;
    EXPECT_EQ(widened(right), QSize(0, 0)) << right;
  }
  for (const char* left : {"raLabel", "searLabel", "flipForPixInsight", "rFact", "Label33", "starsUsed",
                           "updatePanel", "messagePanel"})
    EXPECT_EQ(grown.at(left), atDefault.at(left)) << left;
  for (const char* panel : {"progressPanel", "ftpPanel"}) {
    const QRect at = grown.at(panel);
    EXPECT_EQ(at.topLeft(),
              QPoint((client()->width() - at.width()) / 2, (client()->height() - at.height()) / 2))
        << panel;
  }
  // The right-hand column still ends 8 pixels inside the window.
  EXPECT_EQ(client()->width() - grown.at("Button3").right() - 1, 8);

  // Smaller than the default it does not go; back at the default, every
  // control and every pixel is as it was.
  win().resize(300, 200);
  settle();
  EXPECT_EQ(client()->size(), defaultClient);
  EXPECT_EQ(places(), atDefault);
  EXPECT_EQ(wholeRowsShown(), rowsAtDefault);
  EXPECT_TRUE(win().grab().toImage() == picture);
}

// Under a real X server the window manager learns the smallest size and no
// largest, so the user can resize and maximise the window; maximised it
// fills the screen's available area with more rows, restored it has its
// default size again.
TEST_F(WindowSize, TheWindowManagerMaySizeAndMaximiseTheWindow) {
  calibrateField();
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  const QSize opened = win().size();
  ASSERT_EQ(client()->size(), defaultClient);
  const int rowsAtDefault = wholeRowsShown();
  if (QGuiApplication::platformName() == "xcb") {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(win().windowHandle()->winId()), "WM_NORMAL_HINTS"});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    const std::string hints = xprop.readAllStandardOutput().toStdString();
    EXPECT_NE(hints.find("minimum size: " + std::to_string(opened.width()) + " by " +
                         std::to_string(opened.height())),
              std::string::npos)
        << hints;
    EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;
  }

  win().showMaximized();
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return win().isMaximized() && client()->height() > defaultClient.height() + 100; }));
  settle();
  const QRect available = win().screen()->availableGeometry();
  // The window itself within the available area (the window manager may
  // leave a maximised window's one-pixel border beyond the screen's edge,
  // and its place arrives after the size, later still on a loaded machine).
  EXPECT_TRUE(QTest::qWaitFor([&] { return available.contains(win().geometry()); }))
      << "window " << win().geometry().x() << "," << win().geometry().y() << " " << win().geometry().width()
      << "x" << win().geometry().height() << " in " << available.width() << "x" << available.height();
  EXPECT_GT(win().frameGeometry().width(), available.width() - 20);
  EXPECT_GE(wholeRowsShown(), rowsAtDefault + (client()->height() - defaultClient.height()) / 17 - 1);

  win().showNormal();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !win().isMaximized() && client()->size() == defaultClient; }));
  EXPECT_EQ(win().size(), opened);
  EXPECT_EQ(wholeRowsShown(), rowsAtDefault);
}

}  // namespace
}  // namespace vellumar::testing
