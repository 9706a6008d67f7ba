#include "ui/download_animation.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace vellumar::ui {

DownloadAnimation::DownloadAnimation(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(frameMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] {
    frame_ = (frame_ + 1) % frameCount;
    update();
  });
}

void DownloadAnimation::setAnimating(bool animating) {
  if (animating == timer_.isActive()) return;
  if (animating) {
    frame_ = 0;
    timer_.start();
  } else {
    timer_.stop();
    frame_ = frameCount - 1;
  }
  update();
}

void DownloadAnimation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect().adjusted(2, 2, -2, -2);
  const qreal h = area.height();

  // The dish on the left: a bowl with its feed.
  QRectF dish(area.left(), area.top() + h * 0.15, h * 0.7, h * 0.7);
  QPainterPath bowl;
  bowl.moveTo(dish.topLeft());
  bowl.quadTo(dish.left() + dish.width() * 0.1, dish.bottom(), dish.right(), dish.bottom());
  bowl.closeSubpath();
  p.setPen(QPen(QColor(60, 60, 90), 1.5));
  p.setBrush(QColor(200, 205, 225));
  p.drawPath(bowl);
  p.drawLine(dish.center(), dish.topLeft() + QPointF(dish.width() * 0.35, dish.height() * 0.35));

  // The disk on the right.
  QRectF disk(area.right() - h * 0.7, area.top() + h * 0.2, h * 0.7, h * 0.6);
  p.setBrush(QColor(90, 110, 160));
  p.drawRoundedRect(disk, 3, 3);
  p.setBrush(QColor(230, 230, 240));
  p.drawEllipse(disk.center(), disk.width() * 0.22, disk.width() * 0.22);

  // A sheet of data on its way, and the trail of dots behind it.
  const qreal start = dish.right() + 2;
  const qreal end = disk.left() - 10;
  const qreal t = static_cast<qreal>(frame_) / (frameCount - 1);
  const qreal x = start + (end - start) * t;
  const qreal y = area.top() + h * 0.5 - 5 - 4 * std::sin(t * 3.14159265);
  p.setPen(Qt::NoPen);
  for (int dot = 0; dot < 5; ++dot) {
    qreal dx = start + (end - start) * dot / 4.0;
    if (dx > x) break;
    p.setBrush(QColor(120, 140, 200));
    p.drawEllipse(QPointF(dx + 4, area.top() + h * 0.5), 1.5, 1.5);
  }
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(x, y, 8, 10));
  p.drawLine(QPointF(x + 2, y + 3), QPointF(x + 6, y + 3));
  p.drawLine(QPointF(x + 2, y + 6), QPointF(x + 6, y + 6));
}

}  // namespace vellumar::ui
