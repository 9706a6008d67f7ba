#include "ui/client_area.h"

#include <QResizeEvent>
#include <algorithm>

namespace vellumar::ui {

ClientArea::ClientArea(QSize defaultSize, QWidget* parent) : QWidget(parent), defaultSize_(defaultSize) {
  setMinimumSize(defaultSize);
  resize(defaultSize);
}

QSize ClientArea::extra() const {
  return {std::max(0, width() - defaultSize_.width()), std::max(0, height() - defaultSize_.height())};
}

void ClientArea::follow(QWidget* control, Follow how) {
  followers_.push_back({control, control->geometry(), how});
}

void ClientArea::place(const Follower& follower, QSize extra) const {
  QRect at = follower.atDefault;
  switch (follower.how) {
    case Follow::widen:
      at.setWidth(at.width() + extra.width());
      break;
    case Follow::right:
      at.translate(extra.width(), 0);
      break;
    case Follow::grow:
      at.setSize(at.size() + extra);
      break;
    case Follow::centre:
      at.moveTopLeft({(width() - at.width()) / 2, (height() - at.height()) / 2});
      break;
  }
  follower.control->setGeometry(at);
}

void ClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize room = extra();
  for (const Follower& follower : followers_)
    if (follower.control) place(follower, room);
  if (afterFollowing) afterFollowing(room);
}

}  // namespace vellumar::ui
