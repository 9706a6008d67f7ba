// The main window's event filter: the double-clicks on fields and labels and
// the focus leaving a field, which bindCommands binds to their commands, and
// the path typed into a file field taken as chosen.
#include "ui/main_window.h"

#include <QFocusEvent>
#include <QLineEdit>

#include "selection/image_selection.h"
#include "ui/field_prompts.h"

namespace vellumar::ui {

namespace {

// The focus leaves a field for another control of this window; a menu, a
// message box or another window taking the focus is no exit.
bool leftForAnotherControl(const QFocusEvent* event) {
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonDblClick) {
    const auto found = doubleClickCommands_.find(watched);
    if (found != doubleClickCommands_.end()) {
      if (found->second) handle(found->second);
      return true;
    }
  }

  if (type == QEvent::FocusOut && !closing_ && leftForAnotherControl(static_cast<QFocusEvent*>(event))) {
    const auto found = focusLeftCommands_.find(watched);
    if (found != focusLeftCommands_.end()) found->second();
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::takeTypedFile(Control field) {
  auto* edit = widget<QLineEdit>(field);
  if (prompts_->restoreIfEmpty(edit)) return;  // as it was: nothing chosen
  // Only what the user typed: a path the program put there is chosen already.
  if (!edit->isModified()) return;
  edit->setModified(false);
  handle([this, field] {
    takeTypedPath(state_.images, state_.plate, state_.solving, state_.settings, ui_, field,
                  ui_.dialogFolder());
  });
  ui_.rememberFolderOf(ui_.text(field));
}

}  // namespace vellumar::ui
