#include "ui/wrapping_group_box.h"

#include <QStylePainter>

namespace vellumar::ui {

namespace {

// Space between the title's last line and the frame.
constexpr int titleGap = 2;

}  // namespace

WrappingGroupBox::WrappingGroupBox(QWidget* parent) : QGroupBox(parent), frame_(new QGroupBox(this)) {}

QRect WrappingGroupBox::titleRect() const {
  if (title().isEmpty()) return {};
  auto heightAt = [this](int w) {
    return fontMetrics().boundingRect(QRect(0, 0, w, 0), titleFlags, title()).height();
  };
  // The narrowest width that keeps the title to the lines the box's width
  // needs: lines of even length rather than a last word alone.
  const int height = heightAt(width());
  int narrow = 1, wide = width();
  while (narrow < wide) {
    const int middle = (narrow + wide) / 2;
    if (heightAt(middle) > height)
      narrow = middle + 1;
    else
      wide = middle;
  }
  return {0, 0, wide, height};
}

int WrappingGroupBox::fitToContents(int contentsHeight, int padding) {
  const QRect title = titleRect();
  const int frameTop = title.isEmpty() ? 0 : title.bottom() + 1 + titleGap;
  const int frameHeight = contentsHeight + 2 * padding;
  resize(width(), frameTop + frameHeight);
  frame_->setGeometry(0, frameTop, width(), frameHeight);
  frame_->lower();
  return frameTop + padding;
}

void WrappingGroupBox::paintEvent(QPaintEvent*) {
  // The title alone: the frame is a widget of its own.
  QStylePainter painter(this);
  painter.drawItemText(titleRect(), titleFlags, palette(), isEnabled(), title(), QPalette::WindowText);
}

}  // namespace vellumar::ui
