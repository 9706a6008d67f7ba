// A group box whose title wraps onto as many lines as the box's width needs,
// above its frame, in the box's own letters; the title is read and written as
// any group box title ("&&" shows one ampersand). For a long title in a
// narrow column, where a one-line title would be clipped.
#pragma once

#include <QGroupBox>

namespace vellumar::ui {

class WrappingGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  explicit WrappingGroupBox(QWidget* parent);

  // How the title is drawn, and where: the box's width, as many lines tall
  // as the title takes there.
  static constexpr int titleFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
  QRect titleRect() const;

  // Makes the box as tall as its title and a frame around `contentsHeight`
  // pixels of contents with `padding` pixels above and below them; gives
  // the top of the contents in the box's coordinates. Called again after the
  // title or the width changed.
  int fitToContents(int contentsHeight, int padding);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The style's own untitled group box, below the title.
  QGroupBox* frame_;
};

}  // namespace vellumar::ui
