// A whole Classic calibration driven from the window: the four files chosen
// by double-clicks through the file dialogs, "Calibrate Image" clicked, the
// catalogue answer served on loopback. Leaves a screenshot of the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>

#include "core/folder_lock.h"
#include "core/number_text.h"
#include "core/time_limits.h"
#include "run/folder_turns.h"
#include "sextractor/sextractor_run.h"
#include "support/http_server.h"
#include "support/short_time_limits.h"
#include "synthetic_sky/synthetic_sky.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

class CalibrationWindow : public FieldWindowFixture {
 protected:
  // Runs `action` once the download is under way and can be cancelled (its
  // panel up, the animation running, "Cancel Download" enabled), as a user
  // would see it: a fixed delay would race the download's start on a busy
  // machine. Gives up after 20 s.
  void whileDownloading(std::function<void()> action) {
    auto* poll = new QTimer(&win());
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &win(), [this, poll, waited, action] {
      const bool underWay = port().visible(Control::ftpPanel) && port().animating(Control::Animate) &&
                            port().enabled(Control::Button8);
      if (underWay || (*waited += 10) > 20000) {
        poll->stop();
        poll->deleteLater();
        if (*waited <= 20000) action();
      }
    });
    poll->start(10);
  }
};

TEST_F(CalibrationWindow, ClassicRunShowsTheFactorsTheCountAndTheTable) {
  choose(Control::Edit1, field.red);
  choose(Control::Edit2, field.green);
  choose(Control::Edit3, field.blue);
  EXPECT_FALSE(w<QPushButton>(Control::Button3)->isEnabled());
  choose(Control::Edit5, field.wcs);
  ASSERT_EQ(dialogs->texts(), std::vector<std::string>{});
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].title, "Select Red or R,G & B FITS Image(s)");
  EXPECT_TRUE(requests[0].multipleSelection);
  EXPECT_EQ(requests[3].title, "Select FITS file with WCS data");
  EXPECT_FALSE(requests[3].multipleSelection);
  EXPECT_EQ(port().text(Control::Edit5), field.wcs.string());
  EXPECT_FALSE(port().text(Control::raLabel).empty());
  EXPECT_EQ(port().text(Control::deadZone), std::to_string(field.defaultDeadZone));
  ASSERT_TRUE(w<QPushButton>(Control::Button3)->isEnabled());

  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();

  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(port().text(Control::rFact), "1.00");
  EXPECT_NEAR(shown(Control::gFact), field.expectedGreenFactor, 0.03 * field.expectedGreenFactor);
  EXPECT_NEAR(shown(Control::bFact), field.expectedBlueFactor, 0.03 * field.expectedBlueFactor);
  const std::string count = port().text(Control::starsUsed);
  ASSERT_TRUE(count.ends_with(" star(s) used.")) << count;
  int stars = std::atoi(count.c_str());
  EXPECT_GE(stars, 30);
  EXPECT_EQ(stars, state().results.starsUsedCount);
  EXPECT_FALSE(port().text(Control::Label33).empty());
  EXPECT_TRUE(w<QPushButton>(Control::Button7)->isEnabled());

  // One table row per measured star below the titles, each with its flag.
  auto* table = w<QTableWidget>(Control::StringGrid1);
  EXPECT_GE(table->rowCount(), stars);
  EXPECT_EQ(port().cell(Control::StringGrid1, 0, 1), "Yes");
  EXPECT_EQ(port().cell(Control::StringGrid1, 1, 1), "1.000");
  EXPECT_EQ(table->item(0, 0)->text(), "Yes");
  EXPECT_FALSE(state().run.runInProgress);

  // The plate-solved image's header, the position on the clipboard.
  w<QAction>(Control::Setup1)->trigger();
  auto* viewer = qobject_cast<QWidget*>(port().object(Control::Form3));
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->windowTitle().toStdString(), field.wcs.string());
  EXPECT_EQ(port().text(Control::Form3_Memo1).rfind("SIMPLE", 0), 0u);
  viewer->close();
  QTest::mouseDClick(w<QLabel>(Control::raLabel), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            port().text(Control::raLabel) + " " + port().text(Control::decLabel));
  ASSERT_EQ(dialogs->texts().size(), 1u);
  EXPECT_EQ(dialogs->texts()[0].rfind("RA and DEC added to the clipboard.", 0), 0u);

  // The picture of the window after the run, for the documentation.
  QPixmap picture = win().grab();
  const char* folder = std::getenv("VELLUMAR_SCREENSHOT_DIR");
  std::filesystem::path target =
      std::filesystem::path(folder ? folder : VELLUMAR_BINARY_DIR) / "main-window.png";
  EXPECT_TRUE(picture.save(QString::fromStdString(target.string()), "PNG")) << target;
}

TEST_F(CalibrationWindow, SExtractorRunFromTheMenuShowsItsFactors) {
  w<QAction>(Control::SExtractor1)->trigger();
  EXPECT_EQ(port().text(Control::Label28), "Sum File");
  // The field is made for the Classic limits; the SExtractor family starts
  // with its defaults.
  for (auto [control, value] : {std::pair{Control::edMinMag, "16.0"}, std::pair{Control::edMaxMag, "19.0"},
                                std::pair{Control::minStar, "50"}}) {
    QLineEdit* edit = w<QLineEdit>(control);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, value);
  }
  // The manual calculator opened and left in between changes no method.
  w<QAction>(Control::Manual1)->trigger();
  QTest::mouseClick(w<QPushButton>(Control::Form6_Button2), Qt::LeftButton);
  settle();
  EXPECT_TRUE(w<QAction>(Control::SExtractor1)->isChecked());
  calibrateField();

  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
  EXPECT_EQ(port().text(Control::Label33), "SExtractor");
  EXPECT_NEAR(shown(Control::gFact), field.expectedGreenFactor, 0.03 * field.expectedGreenFactor);
  EXPECT_NEAR(shown(Control::bFact), field.expectedBlueFactor, 0.03 * field.expectedBlueFactor);
  EXPECT_GE(state().results.starsUsedCount, 30);
  EXPECT_TRUE(w<QWidget>(Control::progressPanel)->isHidden());
  for (int c = redIndex; c <= blueIndex; ++c)
    EXPECT_TRUE(std::filesystem::exists(sextractorCatalogueFile(state().reuse, c))) << c;
}

// Neither a slow download nor slow SExtractor runs hold the window up: its
// event loop, which repaints it, keeps running through the whole run.
TEST_F(CalibrationWindow, ASlowDownloadAndSlowSExtractorRunsNeverHoldUpTheWindow) {
  server.replySlowly(readFile(field.answer), 1024, std::chrono::milliseconds(20));
  // A user's own launcher (the program never replaces it) that takes its time.
  writeFile(program.file("extract"), "#!/bin/sh\nsleep 1\nexec /usr/bin/source-extractor \"$@\"\n");
  std::filesystem::permissions(program.file("extract"), std::filesystem::perms::owner_all);
  w<QAction>(Control::SExtractor1)->trigger();
  for (auto [control, value] : {std::pair{Control::edMinMag, "16.0"}, std::pair{Control::edMaxMag, "19.0"},
                                std::pair{Control::minStar, "50"}})
    port().setText(control, value);
  chooseTheField();

  using Clock = std::chrono::steady_clock;
  Clock::duration longestGap{0};
  Clock::time_point last = Clock::now();
  int repaints = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    Clock::time_point now = Clock::now();
    longestGap = std::max(longestGap, now - last);
    last = now;
    w<QWidget>(Control::progressPanel)->update();
    ++repaints;
  });
  ticker.start();
  auto begin = Clock::now();
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  auto took = Clock::now() - begin;
  ticker.stop();

  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
  EXPECT_EQ(port().text(Control::Label33), "SExtractor");
  // Three runs of at least 1 s each (at once where the processors allow),
  // and the download.
  EXPECT_GE(took, std::chrono::milliseconds(1000));
  // A run that held the window up would leave a gap of its whole second; a
  // busy machine's own pauses stay well below.
  EXPECT_LT(longestGap, std::chrono::milliseconds(450))
      << std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count() << " ms without the window";
  EXPECT_GE(repaints, 50);
}

TEST_F(CalibrationWindow, TypedPathsAreWhatTheRunMeasures) {
  // No dialog: each path typed into its field, which is left with Tab.
  for (auto [control, file] : {std::pair{Control::Edit1, field.red}, std::pair{Control::Edit2, field.green},
                               std::pair{Control::Edit3, field.blue}, std::pair{Control::Edit5, field.wcs}}) {
    QLineEdit* edit = w<QLineEdit>(control);
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(file.string()));
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  ASSERT_TRUE(w<QPushButton>(Control::Button3)->isEnabled());
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  EXPECT_EQ(requests.size(), 0u);
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{});
  EXPECT_NEAR(shown(Control::gFact), field.expectedGreenFactor, 0.03 * field.expectedGreenFactor);
  EXPECT_NEAR(shown(Control::bFact), field.expectedBlueFactor, 0.03 * field.expectedBlueFactor);
  EXPECT_GE(state().results.starsUsedCount, 30);
}

TEST_F(CalibrationWindow, EmptyingTheWcsFieldDisablesCalibrate) {
  choose(Control::Edit5, field.wcs);
  ASSERT_TRUE(w<QPushButton>(Control::Button3)->isEnabled());
  QLineEdit* edit = w<QLineEdit>(Control::Edit5);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), "");
  EXPECT_FALSE(w<QPushButton>(Control::Button3)->isEnabled());
}

TEST_F(CalibrationWindow, EscDuringTheDownloadCancelsIt) {
  server.replySlowly(readFile(field.answer), 1024, std::chrono::milliseconds(100));
  chooseTheField();
  bool panelUp = false;
  bool animating = false;
  whileDownloading([&] {
    panelUp = port().visible(Control::ftpPanel);
    animating = port().animating(Control::Animate);
    QTest::keyClick(&win(), Qt::Key_Escape);
  });
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  EXPECT_TRUE(panelUp);
  EXPECT_TRUE(animating);
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Download aborted by the user."});
  EXPECT_TRUE(w<QWidget>(Control::ftpPanel)->isHidden());
  EXPECT_FALSE(port().animating(Control::Animate));
  EXPECT_EQ(port().text(Control::gFact), "");
  EXPECT_TRUE(win().isVisible());
}

TEST_F(CalibrationWindow, EscCancelsADownloadBeforeTheMirrorSentAByte) {
  server.staySilent();
  chooseTheField();
  // The mirror never sends a byte, so "Cancel Download" must be enabled
  // from the start for the download to count as under way at all.
  bool pressed = false;
  whileDownloading([&] {
    pressed = true;
    QTest::keyClick(&win(), Qt::Key_Escape);
  });
  auto start = std::chrono::steady_clock::now();
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
  EXPECT_TRUE(pressed);
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Download aborted by the user."});
  EXPECT_TRUE(w<QWidget>(Control::ftpPanel)->isHidden());
}

TEST_F(CalibrationWindow, RemoveOutliersIsDisabledOnceARunEndsWithoutStars) {
  chooseTheField();
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  ASSERT_TRUE(w<QPushButton>(Control::Button7)->isEnabled());
  // Another mirror, which answers with an error page.
  server.reply("not here", 404);
  w<QAction>(Control::CambridgeUSA1)->trigger();
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Error downloading NOMAD data."});
  EXPECT_FALSE(w<QPushButton>(Control::Button7)->isEnabled());
  QTest::mouseClick(w<QPushButton>(Control::Button7), Qt::LeftButton);
  settle();
  EXPECT_EQ(dialogs->texts().size(), 1u) << "a disabled button shows no error boxes";
}

TEST_F(CalibrationWindow, ClosingDuringARunStopsItFirstAndThenCloses) {
  // An answer that takes a while to arrive, so that the user closes the
  // window while it is coming.
  server.replySlowly(readFile(field.answer), 1024, std::chrono::milliseconds(100));
  chooseTheField();
  bool closedDuringRun = false;
  whileDownloading([&] {
    closedDuringRun = state().run.runInProgress;
    win().close();
  });
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  EXPECT_TRUE(closedDuringRun);
  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Download aborted by the user."});
  EXPECT_FALSE(win().isVisible());
  EXPECT_FALSE(state().run.runInProgress);
  EXPECT_TRUE(std::filesystem::exists(settingsFile()));
  EXPECT_NE(readFile(settingsFile()).find("calibrationMethod=1\n"), std::string::npos);
}

TEST_F(CalibrationWindow, AFolderAnotherRunKeepsIsWaitedForWithTheWindowAliveThenRefused) {
  ShortTimeLimits shortLimits(0.15);
  const double limit = std::chrono::duration<double>(timeLimit(std::chrono::seconds(runFolderWaitSeconds))).count();
  choose(Control::Edit1, field.red);
  choose(Control::Edit2, field.green);
  choose(Control::Edit3, field.blue);
  choose(Control::Edit5, field.wcs);
  // Another Vellumar (a script, a second window) holds the program folder.
  FolderLock other;
  ASSERT_EQ(other.lock(program.path(), std::chrono::milliseconds(0), nullptr), FolderLock::Outcome::held);
  int ticks = 0;
  QTimer alive;
  QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
  alive.start(500);
  auto start = std::chrono::steady_clock::now();
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  alive.stop();
  other.unlock();

  EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Another Vellumar run is using " + program.path().string()});
  EXPECT_GE(waited, limit);
  EXPECT_LE(waited, limit + 30.0);
  // The window ran all the while (a tick each half second); nothing was
  // downloaded or shown.
  EXPECT_GE(ticks, static_cast<int>(limit));
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(port().text(Control::gFact), "");
  EXPECT_FALSE(state().run.runInProgress);
}

}  // namespace
}  // namespace vellumar::testing
