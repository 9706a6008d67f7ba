// The program's other windows and its message boxes open in front of the
// window they belong to, owned by it and active, whether the main window
// stays on top or not; after the calculator's own error message the
// calculator is the active window again. The factor plot and the star map
// stand above the main window too, however the user clicks between them,
// and follow a change of StayOnTop. Each window opens inside the screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <iostream>

#include "ui/factor_plot.h"
#include "ui/star_map.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

// One window a row: the menu command that opens it, how it is left again, and
// whether StayOnTop is on.
struct FrontCase {
  const char* name;
  Control command;
  Control window;
  bool stayOnTop;
};

void PrintTo(const FrontCase& c, std::ostream* out) { *out << c.name; }

// Under a real X server, the window manager's stacking order of the program's
// windows, bottom to top (_NET_CLIENT_LIST_STACKING); empty elsewhere.
std::vector<WId> stackingOrder() {
  std::vector<WId> order;
  if (QGuiApplication::platformName() != "xcb") return order;
  QProcess xprop;
  xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  EXPECT_TRUE(xprop.waitForFinished(5000));
  const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
  const qsizetype hash = out.indexOf('#');
  EXPECT_GE(hash, 0) << out.toStdString();
  for (const QString& id : out.mid(hash + 1).split(',', Qt::SkipEmptyParts))
    order.push_back(static_cast<WId>(id.trimmed().toULongLong(nullptr, 16)));
  return order;
}

// Whether the window is the active one: as the window manager has it under a
// real X server (_NET_ACTIVE_WINDOW), as Qt has it elsewhere.
bool activeWindowIs(QWidget& window) {
  if (QGuiApplication::platformName() != "xcb") return QApplication::activeWindow() == &window;
  QProcess xprop;
  xprop.start("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
  if (!xprop.waitForFinished(5000)) return false;
  const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
  const qsizetype hash = out.indexOf('#');
  return hash >= 0 && window.windowHandle() &&
         static_cast<WId>(out.mid(hash + 1).trimmed().toULongLong(nullptr, 16)) == window.windowHandle()->winId();
}

// The window is owned by the main window, stays on top exactly when the main
// window does, and the window manager stacks it above the main window.
void expectAboveTheMainWindow(QWidget& main, QWidget* window, bool stayOnTop) {
  ASSERT_TRUE(window->isVisible());
  ASSERT_NE(window->windowHandle(), nullptr);
  EXPECT_EQ(window->windowHandle()->transientParent(), main.windowHandle()) << "not owned by the main window";
  EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), stayOnTop);
  EXPECT_EQ(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint), stayOnTop);
  if (QGuiApplication::platformName() == "xcb") {
    EXPECT_TRUE(QTest::qWaitFor([&] {
      std::vector<WId> order = stackingOrder();
      // The windows' X ids as they are now: switching StayOnTop makes the
      // main window's anew.
      auto below = std::find(order.begin(), order.end(), main.windowHandle()->winId());
      auto own = std::find(order.begin(), order.end(), window->windowHandle()->winId());
      return below != order.end() && own != order.end() && own > below;
    })) << "not stacked above the main window";
  }
}

class InFront : public WindowFixture {
 protected:
  void startWithStayOnTop(bool on) {
    open();
    w<QAction>(on ? Control::TurnOn1 : Control::TurnOff1)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win()));
    win().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
  }
  // The window is up, the active window, owned by the main window and above
  // it as far as the main window stays on top.
  void expectInFront(QWidget* window, bool stayOnTop) {
    ASSERT_TRUE(window->isVisible());
    // The window system activates a window a moment after it shows (and a
    // window owned by the active one counts as active for QWindow itself).
    EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }))
        << "not the active window";
    expectAboveTheMainWindow(win(), window, stayOnTop);
  }
};

class SecondaryWindows : public InFront, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(SecondaryWindows, OpenInFrontOfTheMainWindowOwnedByIt) {
  const FrontCase& c = GetParam();
  startWithStayOnTop(c.stayOnTop);
  // What the header viewer shows: a header and a saved catalogue answer.
  state().images.fitsHeaders[wcsIndex] = std::vector<std::string>{"SIMPLE  =                    T"};
  writeFile(program.file("vizier.tsv"), "#RESOURCE=yCat_1297\n");
  state().catalogue.dataFileName = program.file("vizier.tsv").string();

  w<QAction>(c.command)->trigger();
  QWidget* window = w<QWidget>(c.window);
  expectInFront(window, c.stayOnTop);
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
  EXPECT_TRUE(win().windowFlags().testFlag(Qt::WindowStaysOnTopHint) == c.stayOnTop);

  // Leaving it gives the main window back.
  if (auto* back = window->findChild<QPushButton*>("returnButton")) back->click();
  else if (c.window == Control::Form6) w<QPushButton>(Control::Form6_Button2)->click();
  else window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(port().enabled(Control::Form1));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SecondaryWindows,
    ::testing::Values(FrontCase{"AboutOnTop", Control::About1, Control::Form4, true},
                      FrontCase{"CreditsOnTop", Control::Credits1, Control::Form2, true},
                      FrontCase{"DisclaimerOnTop", Control::DisclaimersandCopyright1, Control::Form5, true},
                      FrontCase{"CalculatorOnTop", Control::Manual1, Control::Form6, true},
                      FrontCase{"HeaderViewerOnTop", Control::Setup1, Control::Form3, true},
                      FrontCase{"DownloadViewerOnTop", Control::LastDataDownload1, Control::Form3, true},
                      FrontCase{"AboutNormal", Control::About1, Control::Form4, false},
                      FrontCase{"CalculatorNormal", Control::Manual1, Control::Form6, false},
                      FrontCase{"HeaderViewerNormal", Control::Setup1, Control::Form3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InFront, TheMainWindowsMessageBoxIsOwnedByItActiveAndOnTop) {
  startWithStayOnTop(true);
  w<QAction>(Control::ForcingPixInsightRoutines1)->trigger();
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  const DialogAnswerer::Box& box = dialogs->boxes()[0];
  EXPECT_EQ(box.owner, &win());
  EXPECT_TRUE(box.active);
  EXPECT_TRUE(box.staysOnTop);
  EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &win(); }));
}

TEST_F(InFront, AfterItsOwnErrorTheCalculatorIsInFrontAgain) {
  startWithStayOnTop(true);
  w<QAction>(Control::Manual1)->trigger();
  QWidget* calculator = w<QWidget>(Control::Form6);
  expectInFront(calculator, true);
  // A red flux above an empty green one: the division fails.
  port().setCell(Control::StringGrid2, 0, 1, "100");
  w<QPushButton>(Control::Form6_Button1)->click();
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  const DialogAnswerer::Box& box = dialogs->boxes()[0];
  EXPECT_NE(box.text.find("... in function xcomputeGrid."), std::string::npos) << box.text;
  EXPECT_EQ(box.owner, calculator);
  EXPECT_TRUE(box.active);
  EXPECT_TRUE(box.staysOnTop);
  // The calculator, not the disabled main window, has the user again.
  expectInFront(calculator, true);
  EXPECT_FALSE(port().enabled(Control::Form1));
}

// --- the factor plot and the star map ---

struct ResultWindowCase {
  const char* name;
  bool map;  // the star map, else the factor plot
  bool stayOnTop;
};
void PrintTo(const ResultWindowCase& c, std::ostream* out) { *out << c.name; }

class ResultWindowsInFront : public FieldWindowFixture, public ::testing::WithParamInterface<ResultWindowCase> {};

TEST_P(ResultWindowsInFront, StandAboveTheMainWindowWhereverTheUserClicksAndFollowStayOnTop) {
  const ResultWindowCase& c = GetParam();
  w<QAction>(c.stayOnTop ? Control::TurnOn1 : Control::TurnOff1)->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win()));
  win().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
  calibrateField();  // shows the plot beside the window
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  if (c.map) w<QAction>(Control::StarMap1)->trigger();
  QWidget* window = c.map ? static_cast<QWidget*>(win().starMap()) : win().factorPlot();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  expectAboveTheMainWindow(win(), window, c.stayOnTop);

  // A click on the main window, then on the window: it stays above.
  auto click = [](QWidget& clicked) {
    QTest::mouseClick(&clicked, Qt::LeftButton, {}, QPoint(clicked.width() / 2, 4));
    clicked.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&clicked] { return activeWindowIs(clicked); }))
        << clicked.objectName().toStdString() << " is not the active window";
  };
  click(win());
  expectAboveTheMainWindow(win(), window, c.stayOnTop);
  click(*window);
  expectAboveTheMainWindow(win(), window, c.stayOnTop);

  // StayOnTop turned over while it is up: it follows, where it stands.
  const QPoint at = window->pos();
  w<QAction>(c.stayOnTop ? Control::TurnOff1 : Control::TurnOn1)->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_TRUE(window->isVisible());
  expectAboveTheMainWindow(win(), window, !c.stayOnTop);
  EXPECT_EQ(window->pos(), at);
}

INSTANTIATE_TEST_SUITE_P(Results, ResultWindowsInFront,
                         ::testing::Values(ResultWindowCase{"FactorPlotOnTop", false, true},
                                           ResultWindowCase{"StarMapOnTop", true, true},
                                           ResultWindowCase{"FactorPlotNormal", false, false},
                                           ResultWindowCase{"StarMapNormal", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Esc closes the credits, about and disclaimer windows, the header viewer
// in both its uses, the factor plot and the star map, as it closes a dialog;
// the main window is the user's again.
class EscapeKey : public FieldWindowFixture {};

TEST_F(EscapeKey, ClosesTheDialogsAndTheViewers) {
  calibrateField();
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  win().factorPlot()->close();
  const struct {
    const char* name;
    Control item;
    QWidget* window;
  } cases[] = {
      {"credits", Control::Credits1, w<QWidget>(Control::Form2)},
      {"about", Control::About1, w<QWidget>(Control::Form4)},
      {"disclaimer", Control::DisclaimersandCopyright1, w<QWidget>(Control::Form5)},
      {"header", Control::Setup1, w<QWidget>(Control::Form3)},
      {"download", Control::LastDataDownload1, w<QWidget>(Control::Form3)},
      {"factorPlot", Control::FactorPlot1, win().factorPlot()},
      {"starMap", Control::StarMap1, win().starMap()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w<QAction>(c.item)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window));
    // The user's click on the window makes it the active one; the window
    // manager may first finish giving the main window back its activation
    // (the plot opens beside it without taking the keyboard).
    ASSERT_TRUE(QTest::qWaitFor([&] {
      settle();
      if (QApplication::activeWindow() == c.window) return true;
      c.window->activateWindow();
      return false;
    }));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == c.window ? focus : c.window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(c.window->isVisible());
    EXPECT_TRUE(win().isEnabled());
    EXPECT_TRUE(win().isVisible());
  }
  // The header viewer's closing is its own: the next showing fills it anew.
  EXPECT_EQ(port().text(Control::Form3_Memo1), "");
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
}

// Run under a real X server at 1280 x 800 and 1600 x 1000 (tests/ui): the
// main window, the plot and the map, frames included, inside the screen's
// available area.
class ScreenPlacement : public FieldWindowFixture {};

TEST_F(ScreenPlacement, TheMainWindowThePlotAndTheMapOpenInsideTheScreen) {
  calibrateField();
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  w<QAction>(Control::StarMap1)->trigger();
  QWidget* plot = win().factorPlot();
  QWidget* map = win().starMap();
  for (QWidget* window : {plot, map}) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A window manager frames a window a moment after it shows.
    if (QGuiApplication::platformName() == "xcb")
      EXPECT_TRUE(QTest::qWaitFor([window] { return window->frameGeometry() != window->geometry(); }));
  }
  settle();
  const QRect available = win().screen()->availableGeometry();
  std::cout << "screen " << available.width() << " x " << available.height() << "\n";
  for (QWidget* window : {static_cast<QWidget*>(&win()), plot, map}) {
    const QRect frame = window->frameGeometry();
    std::cout << window->objectName().toStdString() << ": " << frame.x() << ", " << frame.y() << ", " << frame.width()
              << " x " << frame.height() << "\n";
    EXPECT_TRUE(available.contains(frame)) << window->objectName().toStdString();
  }
}

}  // namespace
}  // namespace vellumar::testing
