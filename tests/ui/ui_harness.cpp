#include "ui_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTest>
#include <cstdlib>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/number_text.h"
#include "support/http_server.h"

namespace vellumar::testing {

DialogAnswerer::DialogAnswerer(const QWidget* mainWindow) : main_(mainWindow) {
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
  timer_.start();
}

void DialogAnswerer::poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->isVisible()) return;
  // The window system activates a new window a moment after it shows.
  if (QApplication::activeWindow() != box && ++waitedForActivation_ < 100) return;
  waitedForActivation_ = 0;
  boxes_.push_back({box->text().toStdString(), box->parentWidget() ? box->parentWidget()->window() : nullptr,
                    QApplication::activeWindow() == box, box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)});
  texts_.push_back(box->text().toStdString());
  overVisible_.push_back(main_ && main_->isVisible());
  QAbstractButton* button = box->button(QMessageBox::Ok);
  if (box->standardButtons() & QMessageBox::Yes) {
    bool yes = !answers_.empty() && answers_.front();
    if (!answers_.empty()) answers_.pop_front();
    button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
  }
  if (button) button->click();
}

UrlCatcher::UrlCatcher(QStringList schemes) : schemes_(std::move(schemes)) {
  for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher() {
  for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

void WindowFixture::open(const std::optional<std::string>& settings,
                         std::vector<std::string> parameters) {
  if (settings) writeFile(settingsFile(), *settings);
  window = std::make_unique<ui::MainWindow>(program.path(), shippedFolder());
  dialogs = std::make_unique<DialogAnswerer>(window.get());
  // A settings file's own webSite key still wins, as it does for the user.
  window->state().addresses.webSite =
      noticeSite.empty() ? "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) : noticeSite;
  StartupOptions options;
  options.parameters = std::move(parameters);
  options.fetchNotices = fetchNotices;
  auto begin = std::chrono::steady_clock::now();
  window->start(options);
  startupTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  shownTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  settle();
  // Both fetches are bounded (a few seconds each).
  if (fetchNotices && waitForNotices) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->noticesPending(); }, 20000));
    settle();
  }
}

void WindowFixture::settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(5);
  }
}

void FieldWindowFixture::SetUp() {
  field = synthetic::generateField(fieldOptions(), images.path());
  server.reply(readFile(field.answer));
  std::string settings = "[Vellumar]\n";
  for (int i = 2; i <= 9; ++i) settings += "serverAddress" + std::to_string(i) + "=" + server.mirrorAddress() + "\n";
  open(settings);
  port().fileDialogHook = [this](const FileDialogRequest& request) {
    requests.push_back(request);
    if (chosen.empty()) return std::vector<std::string>{};
    std::vector<std::string> files = chosen.front();
    chosen.pop_front();
    return files;
  };
}

void FieldWindowFixture::choose(Control fileField, const std::filesystem::path& file) {
  chosen.push_back({file.string()});
  QTest::mouseDClick(w<QLineEdit>(fileField), Qt::LeftButton);
}

void FieldWindowFixture::chooseTheField() {
  choose(Control::Edit1, field.red);
  choose(Control::Edit2, field.green);
  choose(Control::Edit3, field.blue);
  choose(Control::Edit5, field.wcs);
}

void FieldWindowFixture::calibrateField() {
  chooseTheField();
  QTest::mouseClick(w<QPushButton>(Control::Button3), Qt::LeftButton);
  settle();
}

double FieldWindowFixture::shown(Control label) {
  std::optional<double> value = parseDecimal(port().text(label));
  EXPECT_TRUE(value.has_value()) << controlName(label) << " shows \"" << port().text(label) << "\"";
  return value.value_or(0);
}

void FieldWindowFixture::doubleClickCell(int row, int column) {
  auto* table = w<QTableWidget>(Control::StringGrid1);
  QRect cell = table->visualItemRect(table->item(row - 1, column));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  settle();
}

void saveScreenshot(QWidget& widget, const char* name) {
  const char* folder = std::getenv("VELLUMAR_SCREENSHOT_DIR");
  std::filesystem::path target = std::filesystem::path(folder ? folder : VELLUMAR_BINARY_DIR) / name;
  EXPECT_TRUE(widget.grab().save(QString::fromStdString(target.string()), "PNG")) << target;
}

std::filesystem::path shippedFolder() { return std::filesystem::path(VELLUMAR_BINARY_DIR) / "bin"; }

}  // namespace vellumar::testing
