// The plate solve in the window, with Debian's astrometry.net: the question
// on a WCS File without a usable plate solution leading to the dialog and
// the solve, the progress panel while it runs (the README's picture), Esc
// cancelling it with solve-field and its children gone within a second,
// and each failure with its message.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "solve_fixture.h"
#include "ui/solve_dialog.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

using namespace std::chrono_literals;

// Answers the solve's dialog when it comes up: `fill` types into its
// fields, then "Solve" is pressed. Records what the dialog showed.
class SolveDialogAnswerer {
 public:
  explicit SolveDialogAnswerer(std::function<void(ui::QtUi&)> fill) : fill_(std::move(fill)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  int shown = 0;
  std::string subject;

 private:
  void poll() {
    auto* dialog = qobject_cast<ui::SolveDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    ++shown;
    ui::QtUi* port = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* main = qobject_cast<ui::MainWindow*>(w)) port = &main->port();
    subject = port->text(Control::solveHeaderHints);
    if (fill_) fill_(*port);
    dialog->findChild<QPushButton*>("solveButton")->click();
  }
  std::function<void(ui::QtUi&)> fill_;
  QTimer timer_;
};

// Calls `watch` every few milliseconds while the window runs.
class Watcher {
 public:
  explicit Watcher(std::function<void()> watch) : watch_(std::move(watch)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { watch_(); });
    timer_.start();
  }

 private:
  std::function<void()> watch_;
  QTimer timer_;
};

// An 800 x 600 field without a plate solution but with the hints a capture
// program notes, and the index files of its own stars.
class SolveWindow : public FieldWindowFixture {
 protected:
  synthetic::FieldOptions fieldOptions() const override {
    synthetic::FieldOptions options;
    options.width = 800;
    options.height = 600;
    options.withoutSolution = true;
    options.starTable = true;
    options.headerHints = true;
    return options;
  }
  void SetUp() override {
    FieldWindowFixture::SetUp();
    buildIndex(field.starTable, images.file("index"), 800, 600, 1.2);
    state().solving.indexFolder = images.file("index").string();
  }
  std::string runFolder() const { return program.file("plate-solve").string(); }
};

TEST_F(SolveWindow, AYesToTheQuestionOpensTheDialogAndTheSolveShowsItsPanel) {
  choose(Control::Edit1, field.red);
  choose(Control::Edit2, field.green);
  choose(Control::Edit3, field.blue);
  SolveDialogAnswerer dialog(nullptr);
  bool panelShown = false, pictured = false;
  std::string hints;
  Watcher panel([&] {
    if (!port().visible(Control::solvePanel)) return;
    panelShown = true;
    hints = port().text(Control::solveHints);
    if (!pictured && port().text(Control::solveStages).find("Found ") != std::string::npos) {
      saveScreenshot(win(), "solve-panel.png");
      pictured = true;
    }
  });
  dialogs->queueAnswer(true);
  choose(Control::Edit5, field.wcs);
  ASSERT_TRUE(QTest::qWaitFor([&] { return port().enabled(Control::Button3); }, 20000)) << dialogs->texts().size();
  settle();

  const std::string question = "The WCS File \"" + field.wcs.string() +
                               "\" has no usable plate solution (its header holds no plate solution).\nSolve its "
                               "plate here with astrometry.net?";
  EXPECT_EQ(dialogs->texts(), (std::vector<std::string>{
                                  "Function loadWCS_KeyWords failed for the WCS File.\nDid you plate solve the image?",
                                  question}));
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_EQ(dialog.subject.rfind("The WCS File \"" + field.wcs.string() + "\".\nIts header gives: position RA ", 0),
            0u)
      << dialog.subject;
  EXPECT_TRUE(panelShown);
  EXPECT_TRUE(pictured);
  EXPECT_NE(hints.find("(OBJCTRA/OBJCTDEC)"), std::string::npos) << hints;
  EXPECT_NE(hints.find("(FOCALLEN/XPIXSZ)"), std::string::npos) << hints;
  EXPECT_FALSE(port().visible(Control::solvePanel));
  const std::string chosen = port().text(Control::Edit5);
  EXPECT_EQ(chosen.rfind(program.file("plate-solutions").string() + "/", 0), 0u) << chosen;
  EXPECT_FALSE(port().text(Control::raLabel).empty());
  EXPECT_TRUE(w<QAction>(Control::SavePlateSolution1)->isEnabled());
}

// Invented stars at 15 arc seconds a pixel, solved against Debian's Tycho-2
// index files, which suit their size but know none of them.
class SolveFailureWindow : public SolveWindow {
 protected:
  synthetic::FieldOptions fieldOptions() const override { return inventedTycho2Field(); }
  void SetUp() override {
    FieldWindowFixture::SetUp();
    state().solving.indexFolder.clear();
    choose(Control::Edit1, field.red);
    choose(Control::Edit2, field.green);
    choose(Control::Edit3, field.blue);
  }
  // Solve Plate from the menu, the dialog filled by `fill`; the messages
  // shown until the solve ended.
  void solveFromTheMenu(std::function<void(ui::QtUi&)> fill) {
    SolveDialogAnswerer dialog(std::move(fill));
    w<QAction>(Control::SolvePlate1)->trigger();
    settle();
  }
};

TEST_F(SolveFailureWindow, EscCancelsTheSolveAndEndsItsProcessesWithinASecond) {
  std::chrono::steady_clock::time_point engineSeen{}, pressed{};
  std::set<pid_t> groups;
  Watcher escape([&] {
    if (pressed != std::chrono::steady_clock::time_point{} || !port().visible(Control::solvePanel)) return;
    if (engineSeen == std::chrono::steady_clock::time_point{}) {
      groups = groupsNaming(runFolder());
      if (!groups.empty()) engineSeen = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - engineSeen > 1s) {
      pressed = std::chrono::steady_clock::now();
      QTest::keyClick(&win(), Qt::Key_Escape);
    }
  });
  solveFromTheMenu(nullptr);
  const auto ended = std::chrono::steady_clock::now();
  ASSERT_NE(pressed, std::chrono::steady_clock::time_point{})
      << "the solve ended before Esc, saying: " << ::testing::PrintToString(dialogs->texts());
  EXPECT_LT(ended - pressed, 1s);
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"The plate solve was cancelled."});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groupsNaming(runFolder()).empty());
  EXPECT_FALSE(port().visible(Control::solvePanel));
  EXPECT_FALSE(state().run.runInProgress);
  EXPECT_EQ(port().text(Control::Edit5), "Double click to select image");
}

TEST_F(SolveFailureWindow, EachFailureShowsItsMessage) {
  // An index of small star patterns (a field of 400 x 300 pixels at 1″),
  // too small for this field at the typed scale.
  synthetic::FieldOptions smallField;
  smallField.width = 400;
  smallField.height = 300;
  smallField.pixelScale = 1.0;
  smallField.counts = {.solar = 40};
  const std::string small = makeSolvingField(smallField, images.file("smallfield")).indexFolder.string();
  writeStarlessSky(images.file("sky.fit"), 1200, 900, 5);
  struct Case {
    const char* name;
    std::string path;  // the PATH the window runs with; empty: this one's
    std::function<void(ui::QtUi&)> fill;
    std::string messageStart;
  };
  const Case cases[] = {
      {"astrometry.net missing", images.path().string(), nullptr,
       "Plate solving needs astrometry.net, which is not installed: no solve-field was found on the PATH."},
      {"no index file for the scale", "",
       [small](ui::QtUi& u) {
         u.setText(Control::solveScale, "15");
         u.setText(Control::solveIndex, small);
       },
       "None of the index files in " + small + " suits this image: at 13.50 to 16.50\u2033 a pixel"},
      {"the time bound", "", [](ui::QtUi& u) { u.setText(Control::solveTime, "2"); },
       "The plate solve found no solution within 2 seconds (solveSeconds in the settings file sets the limit)."},
      {"no stars", "", nullptr, "Too few stars were found in the image to solve it: astrometry.net found "},
  };
  const std::string machinePath = std::getenv("PATH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case from the dialog's start: no hints typed, the settings'
    // index folder (Debian's) and time limit.
    state().solving = PlateSolving{};
    port().setText(Control::solveScale, "");
    if (std::string(c.name) == "no stars")
      for (Control f : {Control::Edit1, Control::Edit2, Control::Edit3}) choose(f, images.file("sky.fit"));
    const size_t before = dialogs->texts().size();
    if (!c.path.empty()) setenv("PATH", c.path.c_str(), 1);
    solveFromTheMenu(c.fill);
    setenv("PATH", machinePath.c_str(), 1);
    ASSERT_EQ(dialogs->texts().size(), before + 1);
    EXPECT_EQ(dialogs->texts().back().rfind(c.messageStart, 0), 0u) << dialogs->texts().back();
    EXPECT_FALSE(port().visible(Control::solvePanel));
    EXPECT_EQ(port().text(Control::Edit5), "Double click to select image");
    EXPECT_TRUE(groupsNaming(runFolder()).empty());
  }
}

}  // namespace
}  // namespace vellumar::testing
