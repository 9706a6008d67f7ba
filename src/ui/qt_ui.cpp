#include "ui/qt_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/control_defaults.h"
#include "ui/download_animation.h"

namespace vellumar::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string ss(const QString& text) { return text.toStdString(); }

QTableWidget* tableOf(QObject* object) { return qobject_cast<QTableWidget*>(object); }

// The controls that stand above the others when shown: the four panels that
// the long operations and the notices bring up over the window, and the
// windows themselves. A control of the window's own layout (bvPanel,
// nomadBtn) shown again keeps its place, below a notice that is up.
bool comesToFront(Control control, const QWidget* widget) {
  switch (control) {
    case Control::progressPanel:
    case Control::ftpPanel:
    case Control::updatePanel:
    case Control::messagePanel:
      return true;
    default:
      return widget->isWindow();
  }
}

}  // namespace

QtUi::QtUi(QWidget* mainWindow) : dialogParent_(mainWindow) {
  for (int i = 0; i < controlCount; ++i) {
    ControlDefault d = controlDefault(static_cast<Control>(i));
    plain_[i] = {d.text, d.checked, d.enabled, d.visible, 0, false};
  }
}

void QtUi::bind(Control control, QObject* object) {
  objects_[static_cast<size_t>(control)] = object;
  // Captions are shown as written: a path, a header value or a notice from
  // the web is never taken as markup.
  if (auto* label = qobject_cast<QLabel*>(object)) label->setTextFormat(Qt::PlainText);
  object->setObjectName(QString::fromUtf8(controlObjectName(control).data(),
                                          static_cast<int>(controlObjectName(control).size())));
}

QObject* QtUi::object(Control control) const { return objects_[static_cast<size_t>(control)]; }

void QtUi::applyDefault(Control control) {
  ControlDefault d = controlDefault(control);
  QObject* o = object(control);
  if (!o) return;
  if (!d.text.empty()) setText(control, d.text);
  auto* action = qobject_cast<QAction*>(o);
  if (action ? action->isCheckable() : qobject_cast<QAbstractButton*>(o) != nullptr)
    setChecked(control, d.checked);
  setEnabled(control, d.enabled);
  // Windows appear when they are shown, not when they are built.
  if (auto* w = qobject_cast<QWidget*>(o); !(w && w->isWindow() && !qobject_cast<QMenu*>(o)))
    setVisible(control, d.visible);
}

// --- owners ---

QtUi::MessageOwner::MessageOwner(QtUi& ui, QWidget* window) : ui_(ui) { ui_.owners_.emplace_back(window); }

QtUi::MessageOwner::~MessageOwner() { ui_.owners_.pop_back(); }

QWidget* QtUi::owner() const {
  for (auto it = owners_.rbegin(); it != owners_.rend(); ++it)
    if (*it && (*it)->isVisible()) return *it;
  return dialogParent_;
}

void QtUi::ownWindow(QWidget* window) {
  if (!dialogParent_ || window == dialogParent_) return;
  const bool onTop = dialogParent_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  // Owned without being a child widget: a child would be disabled with the
  // main window, which the about, credits, disclaimer and calculator windows
  // disable while they are up.
  window->winId();
  if (QWindow* handle = window->windowHandle()) handle->setTransientParent(dialogParent_->windowHandle());
}

void QtUi::showInFront(QWidget* window) {
  ownWindow(window);
  window->setVisible(true);
  window->raise();
  window->activateWindow();
}

namespace {

// A message box in front of its owner: above it, staying on top when the
// owner does. When it has closed, the owner is the active window again (the
// window system may give the activation to another window of the program,
// the disabled main window among them).
int execInFront(QMessageBox& box, QWidget* owner) {
  box.setTextFormat(Qt::PlainText);
  if (owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  int result = box.exec();
  if (owner && owner->isVisible()) {
    owner->window()->raise();
    owner->window()->activateWindow();
  }
  return result;
}

}  // namespace

// --- the window system ---

void QtUi::showMessage(const std::string& text) {
  shown_.push_back(text);
  QWidget* parent = owner();
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), qs(text), QMessageBox::Ok, parent);
  execInFront(box, parent);
}

bool QtUi::askYesNo(const std::string& text) {
  shown_.push_back(text);
  QWidget* parent = owner();
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), qs(text),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  return execInFront(box, parent) == QMessageBox::Yes;
}

void QtUi::setBusyCursor(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

void QtUi::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtUi::setClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(qs(text));
}

void QtUi::openInDefaultHandler(const std::string& address) {
  // Only web pages and mail messages: an address naming a local file or
  // program is not handed to the system.
  QUrl url(qs(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return;
  QDesktopServices::openUrl(url);
}

std::string QtUi::dialogFolder() const {
  std::error_code ec;
  if (!lastFolder_.empty() && std::filesystem::is_directory(lastFolder_, ec)) return lastFolder_;
  return std::filesystem::current_path(ec).string();
}

void QtUi::rememberFolderOf(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  lastFolder_ = std::filesystem::absolute(path, ec).parent_path().string();
}

std::vector<std::string> QtUi::askForFiles(const FileDialogRequest& request) {
  std::vector<std::string> files;
  if (fileDialogHook) {
    files = fileDialogHook(request);
  } else {
    // Every dialog starts in the folder last used; a file to save is
    // offered there under its suggested name.
    const QString folder = QFile::decodeName(dialogFolder().c_str());
    QStringList chosen;
    if (request.kind == FileDialogRequest::Kind::folder) {
      QString one = QFileDialog::getExistingDirectory(owner(), qs(request.title), folder);
      if (!one.isEmpty()) chosen << one;
    } else if (request.kind == FileDialogRequest::Kind::save) {
      const QString offered = request.suggestedName.empty() ? folder : folder + "/" + qs(request.suggestedName);
      // The operation that writes asks before it replaces a file.
      QString one = QFileDialog::getSaveFileName(owner(), qs(request.title), offered, qs(request.filter), nullptr,
                                                 QFileDialog::DontConfirmOverwrite);
      if (!one.isEmpty()) chosen << one;
    } else if (request.multipleSelection) {
      chosen = QFileDialog::getOpenFileNames(owner(), qs(request.title), folder, qs(request.filter));
    } else {
      QString one = QFileDialog::getOpenFileName(owner(), qs(request.title), folder, qs(request.filter));
      if (!one.isEmpty()) chosen << one;
    }
    for (const QString& path : chosen) files.push_back(QFile::encodeName(path).toStdString());
  }
  // The images' folder is the one used: a folder or a file to save chosen
  // elsewhere does not move it.
  if (request.kind == FileDialogRequest::Kind::open && !files.empty()) rememberFolderOf(files.front());
  return files;
}

// --- controls ---

std::string QtUi::text(Control control) const {
  QObject* o = object(control);
  if (auto* a = qobject_cast<QAction*>(o)) return ss(a->text());
  if (auto* m = qobject_cast<QMenu*>(o)) return ss(m->title());
  if (auto* e = qobject_cast<QLineEdit*>(o)) return ss(e->text());
  if (auto* l = qobject_cast<QLabel*>(o)) return ss(l->text());
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return ss(b->text());
  if (auto* g = qobject_cast<QGroupBox*>(o)) return ss(g->title());
  if (auto* t = qobject_cast<QPlainTextEdit*>(o)) return ss(t->toPlainText());
  if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return ss(w->windowTitle());
  return plain(control).text;
}

void QtUi::setText(Control control, const std::string& text) {
  QObject* o = object(control);
  if (auto* a = qobject_cast<QAction*>(o)) a->setText(qs(text));
  else if (auto* m = qobject_cast<QMenu*>(o)) m->setTitle(qs(text));
  else if (auto* e = qobject_cast<QLineEdit*>(o)) e->setText(qs(text));
  else if (auto* l = qobject_cast<QLabel*>(o)) l->setText(qs(text));
  else if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setText(qs(text));
  else if (auto* g = qobject_cast<QGroupBox*>(o)) g->setTitle(qs(text));
  else if (auto* t = qobject_cast<QPlainTextEdit*>(o)) t->setPlainText(qs(text));
  else if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) w->setWindowTitle(qs(text));
  else plain(control).text = text;
}

bool QtUi::checked(Control control) const {
  QObject* o = object(control);
  if (auto* a = qobject_cast<QAction*>(o)) return a->isChecked();
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->isChecked();
  return plain(control).checked;
}

void QtUi::setChecked(Control control, bool value) {
  QObject* o = object(control);
  if (auto* a = qobject_cast<QAction*>(o)) {
    a->setChecked(value);  // only the items of a menu group carry a check
  } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
    b->setChecked(value);
  } else {
    plain(control).checked = value;
  }
}

bool QtUi::enabled(Control control) const {
  QObject* o = object(control);
  if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
  // The control's own setting, whatever its window's.
  if (auto* w = qobject_cast<QWidget*>(o)) return !w->testAttribute(Qt::WA_ForceDisabled);
  return plain(control).enabled;
}

void QtUi::setEnabled(Control control, bool value) {
  QObject* o = object(control);
  if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(value);
  else if (auto* m = qobject_cast<QMenu*>(o)) {
    // Kept on the menu itself too: a hidden menu's entry reads as disabled.
    m->setEnabled(value);
    m->menuAction()->setEnabled(value);
  } else if (auto* w = qobject_cast<QWidget*>(o)) {
    w->setEnabled(value);
  }
  else plain(control).enabled = value;
}

bool QtUi::visible(Control control) const {
  QObject* o = object(control);
  if (auto* a = qobject_cast<QAction*>(o)) return a->isVisible();
  if (auto* m = qobject_cast<QMenu*>(o)) return m->menuAction()->isVisible();
  if (auto* w = qobject_cast<QWidget*>(o)) return !w->isHidden();
  return plain(control).visible;
}

void QtUi::setVisible(Control control, bool value) {
  QObject* o = object(control);
  if (auto* a = qobject_cast<QAction*>(o)) {
    a->setVisible(value);
  } else if (auto* m = qobject_cast<QMenu*>(o)) {
    m->menuAction()->setVisible(value);
  } else if (auto* w = qobject_cast<QWidget*>(o)) {
    if (value && w->isWindow()) {
      showInFront(w);
    } else {
      w->setVisible(value);
      // The floating panels come up above the other controls.
      if (value && comesToFront(control, w)) w->raise();
    }
  } else {
    plain(control).visible = value;
  }
}

void QtUi::setFocus(Control control) {
  auto* w = qobject_cast<QWidget*>(object(control));
  if (!w) return;
  w->setFocus(Qt::OtherFocusReason);
  // Called while the focus is moving away (the field's exit), the move would
  // win: give the focus back once it is done.
  QPointer<QWidget> target(w);
  QTimer::singleShot(0, w, [target] {
    if (target) target->setFocus(Qt::OtherFocusReason);
  });
}

void QtUi::moveCaretToEnd(Control control) {
  if (auto* e = qobject_cast<QLineEdit*>(object(control))) e->end(false);
}

int QtUi::position(Control control) const {
  if (auto* p = qobject_cast<QProgressBar*>(object(control))) return p->value();
  return plain(control).position;
}

void QtUi::setPosition(Control control, int value) {
  if (auto* p = qobject_cast<QProgressBar*>(object(control))) p->setValue(value);
  else plain(control).position = value;
}

void QtUi::setAnimating(Control control, bool value) {
  if (auto* a = qobject_cast<DownloadAnimation*>(object(control))) a->setAnimating(value);
  else plain(control).animating = value;
}

bool QtUi::animating(Control control) const {
  if (auto* a = qobject_cast<DownloadAnimation*>(object(control))) return a->animating();
  return plain(control).animating;
}

// --- string grids ---

namespace {

QTableWidget* requireTable(QObject* object, Control control) {
  QTableWidget* table = tableOf(object);
  if (!table) throw std::invalid_argument(std::string(controlName(control)) + " is not a string grid");
  return table;
}

}  // namespace

int QtUi::rowCount(Control grid) const { return requireTable(object(grid), grid)->rowCount() + 1; }

void QtUi::setRowCount(Control grid, int rows) {
  requireTable(object(grid), grid)->setRowCount(std::max(0, rows - 1));
}

int QtUi::columnCount(Control grid) const { return requireTable(object(grid), grid)->columnCount(); }

// Like a string grid, a cell outside the table reads as empty and a write
// outside it is ignored.
std::string QtUi::cell(Control grid, int column, int row) const {
  QTableWidget* table = requireTable(object(grid), grid);
  if (column < 0 || column >= table->columnCount() || row < 0 || row > table->rowCount()) return {};
  const QTableWidgetItem* item =
      row == 0 ? table->horizontalHeaderItem(column) : table->item(row - 1, column);
  return item ? ss(item->text()) : std::string();
}

void QtUi::setCell(Control grid, int column, int row, const std::string& text) {
  QTableWidget* table = requireTable(object(grid), grid);
  if (column < 0 || column >= table->columnCount() || row < 0 || row > table->rowCount()) return;
  if (row == 0) {
    QTableWidgetItem* header = table->horizontalHeaderItem(column);
    if (!header) {
      header = new QTableWidgetItem();
      header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      table->setHorizontalHeaderItem(column, header);
    }
    header->setText(qs(text));
    return;
  }
  if (QTableWidgetItem* item = table->item(row - 1, column)) item->setText(qs(text));
  else table->setItem(row - 1, column, new QTableWidgetItem(qs(text)));
}

void QtUi::clearSelection(Control grid) {
  QTableWidget* table = requireTable(object(grid), grid);
  table->clearSelection();
  table->setCurrentItem(nullptr);
}

int QtUi::currentRow(Control grid) const {
  QTableWidget* table = requireTable(object(grid), grid);
  return table->currentRow() >= 0 ? table->currentRow() + 1 : 0;
}

void QtUi::setCurrentRow(Control grid, int row) {
  QTableWidget* table = requireTable(object(grid), grid);
  if (row < 1 || row > table->rowCount()) {
    clearSelection(grid);
    return;
  }
  const int column = std::max(table->currentColumn(), 0);
  table->setCurrentCell(row - 1, column);
  if (QTableWidgetItem* item = table->item(row - 1, column)) table->scrollToItem(item);
}

}  // namespace vellumar::ui
