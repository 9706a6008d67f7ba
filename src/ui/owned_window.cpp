#include "ui/owned_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "ui/qt_ui.h"
#include "ui/secondary_windows.h"

namespace vellumar::ui {

namespace {

// The room between the owner and the window beside it.
constexpr int gap = 12;

}  // namespace

QPoint besidePosition(const QRect& owner, QSize frame, const QRect& available, Side preferred) {
  const int top = std::clamp(owner.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - frame.height()));
  const int right = owner.right() + 1 + gap;
  const int left = owner.left() - gap - frame.width();
  auto fits = [&](int x) { return x >= available.left() && x + frame.width() - 1 <= available.right(); };
  const int first = preferred == Side::right ? right : left;
  const int second = preferred == Side::right ? left : right;
  if (fits(first)) return {first, top};
  if (fits(second)) return {second, top};
  // No room on either side: over the owner, on the side with more room.
  const int roomRight = available.right() - owner.right();
  const int roomLeft = owner.left() - available.left();
  const int wanted = roomRight >= roomLeft ? right : left;
  const int x = std::clamp(wanted, available.left(),
                           std::max(available.left(), available.right() + 1 - frame.width()));
  return {x, top};
}

// A dialog-type window, as the program's other windows are: the window
// system is told it belongs to the main window (WM_TRANSIENT_FOR) only for
// such windows.
OwnedWindow::OwnedWindow(QtUi& ui, QWidget* owner, Side side)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      ui_(ui),
      owner_(owner),
      side_(side) {
  closeOnEscape(this);
}

void OwnedWindow::setVisible(bool visible) {
  if (visible && isHidden()) {
    ui_.ownWindow(this);
    if (!keepPlace_) placeBesideOwner();
  }
  QWidget::setVisible(visible);
}

void OwnedWindow::followOwner() {
  if (isHidden()) return;
  const QPoint at = pos();
  keepPlace_ = true;
  ui_.ownWindow(this);  // a change of stay-on-top hides the window
  move(at);
  show();
  keepPlace_ = false;
}

void OwnedWindow::placeBesideOwner() {
  if (!owner_) return;
  QScreen* screen = owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The window's frame is known once the window manager has framed it; till
  // then it is taken to be the owner's. The frame is placed, the window
  // inside it.
  const QRect ownerFrame = owner_->frameGeometry();
  QMargins decoration(owner_->geometry().left() - ownerFrame.left(), owner_->geometry().top() - ownerFrame.top(),
                      ownerFrame.right() - owner_->geometry().right(),
                      ownerFrame.bottom() - owner_->geometry().bottom());
  if (frameGeometry() != geometry())
    decoration = QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                          frameGeometry().right() - geometry().right(),
                          frameGeometry().bottom() - geometry().bottom());
  if (!testAttribute(Qt::WA_Resized)) adjustSize();
  const QSize frame = size().grownBy(decoration);
  const QPoint at = besidePosition(ownerFrame, frame, screen->availableGeometry(), side_);
  setGeometry(QRect(at + QPoint(decoration.left(), decoration.top()), size()));
}

}  // namespace vellumar::ui
