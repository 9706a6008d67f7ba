// The program's other windows and its message boxes open in front of the
// window they belong to, owned by it and active, whether the main window
// stays on top or not; after the calculator's own error message the
// calculator is the active window again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWindow>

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
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), win().windowHandle()) << "not owned by the main window";
    EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), stayOnTop);
    // And the window manager stacks it above the main window.
    if (QGuiApplication::platformName() == "xcb") {
      EXPECT_TRUE(QTest::qWaitFor([&] {
        std::vector<WId> order = stackingOrder();
        // The windows' X ids as they are now: switching StayOnTop makes the
        // main window's anew.
        auto main = std::find(order.begin(), order.end(), win().windowHandle()->winId());
        auto own = std::find(order.begin(), order.end(), window->windowHandle()->winId());
        return main != order.end() && own != order.end() && own > main;
      })) << "not stacked above the main window";
    }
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

}  // namespace
}  // namespace vellumar::testing
