// The main window on the offscreen platform over a scratch program folder,
// and the user in front of it: answering every message box and question as
// it appears, and choosing files in the file dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <QUrl>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"
#include "ui/main_window.h"

namespace vellumar::testing {

// Watches for modal message boxes and closes each one as a user would: OK,
// or Yes / No from a queue of answers (No when the queue is empty). Records
// each box's text, whether the main window was showing at the time, and how
// the box stood: its owner, whether it was the active window (given a moment
// to become it) and whether it stays on top.
class DialogAnswerer {
 public:
  struct Box {
    std::string text;
    const QWidget* owner = nullptr;
    bool active = false;
    bool staysOnTop = false;
  };
  explicit DialogAnswerer(const QWidget* mainWindow);
  void queueAnswer(bool yes) { answers_.push_back(yes); }
  const std::vector<std::string>& texts() const { return texts_; }
  const std::vector<bool>& shownOverVisibleWindow() const { return overVisible_; }
  const std::vector<Box>& boxes() const { return boxes_; }

 private:
  void poll();
  const QWidget* main_;
  QTimer timer_;
  std::deque<bool> answers_;
  std::vector<std::string> texts_;
  std::vector<bool> overVisible_;
  std::vector<Box> boxes_;
  int waitedForActivation_ = 0;
};

// Takes the place of the system's default handler for the given schemes
// while it lives, and records every address handed to it.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  explicit UrlCatcher(QStringList schemes);
  ~UrlCatcher() override;
  std::vector<std::string> opened;

 public slots:
  void open(const QUrl& url);

 private:
  QStringList schemes_;
};

class WindowFixture : public ::testing::Test {
 protected:
  std::filesystem::path settingsFile() const { return program.file("VellNOMAD.ini"); }

  // Builds and starts the window, with this settings file when given.
  void open(const std::optional<std::string>& settings = std::nullopt,
            std::vector<std::string> parameters = {});
  ui::MainWindow& win() { return *window; }
  CalibrationState& state() { return window->state(); }
  ui::QtUi& port() { return window->port(); }
  template <class T>
  T* w(Control c) {
    T* found = window->widget<T>(c);
    EXPECT_NE(found, nullptr) << controlName(c);
    return found;
  }
  // Lets the window run for a moment (deferred focus moves, repaints).
  static void settle();

  // The maker's site the window starts with. Never a real host: unless a
  // test serves the notices itself, a loopback port on which nothing listens.
  std::string noticeSite;
  // Whether the start-up fetches the notices (the window tests of other
  // behaviours start without them, as the headless front end does).
  bool fetchNotices = false;
  // Whether open() waits for the notices' answers (or their failure) before
  // it returns; the fetch runs beside the window.
  bool waitForNotices = true;
  // How long the start-up (startUp) took, and until the window was on
  // the screen.
  std::chrono::milliseconds startupTime{0};
  std::chrono::milliseconds shownTime{0};

  ScratchFolder program;
  std::unique_ptr<ui::MainWindow> window;
  std::unique_ptr<DialogAnswerer> dialogs;
};

// The window over a generated field whose catalogue answer a loopback server
// gives (every mirror points at it); the file dialogs answer from `chosen`.
class FieldWindowFixture : public WindowFixture {
 protected:
  void SetUp() override;
  // The field to generate (the demo field unless a fixture says otherwise).
  virtual synthetic::FieldOptions fieldOptions() const { return {}; }
  // Double-clicks the file field with the dialog answering `file`.
  void choose(Control field, const std::filesystem::path& file);
  // The field's red, green, blue and plate-solved images, each by a
  // double-click on its field.
  void chooseTheField();
  // Chooses the four files of the field and clicks "Calibrate Image".
  void calibrateField();
  // The number a label shows (a test failure when it shows none).
  double shown(Control label);

  ScratchFolder images;
  synthetic::SyntheticField field;
  LoopbackHttpServer server;
  std::deque<std::vector<std::string>> chosen;
  std::vector<FileDialogRequest> requests;
};

// Saves a picture of the widget as NAME (a .png) into the folder named by
// VELLUMAR_SCREENSHOT_DIR, or the build folder; the pictures in docs/ are
// made this way.
void saveScreenshot(QWidget& widget, const char* name);

// The folder with the files the program ships (the build's bin/).
std::filesystem::path shippedFolder();

}  // namespace vellumar::testing
