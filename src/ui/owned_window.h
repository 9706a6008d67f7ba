// The windows that stand beside the main window while the user works on a
// result: the factor plot and the star map. They are owned by the main
// window as the program's other windows are (a window of their own, not a
// child widget, so that they are never disabled with the main window; its
// transient window, above it; staying on top when it does) and each showing
// places them beside it, inside the screen's available area. Esc closes
// them.
#pragma once

#include <QRect>
#include <QWidget>

namespace vellumar::ui {

class QtUi;

// The side of the owner a window is placed on when there is room.
enum class Side { right, left };

// Where a window whose frame is `frame` in size goes beside `owner` (its
// frame): on the preferred side at the owner's top when the frame fits
// there within `available`, else on the other side, else moved inside
// `available` on the side with more room (over the owner); at the available
// area's top left when it is larger than the area. Returns the frame's top
// left.
QPoint besidePosition(const QRect& owner, QSize frame, const QRect& available, Side preferred);

class OwnedWindow : public QWidget {
  Q_OBJECT
 public:
  OwnedWindow(QtUi& ui, QWidget* owner, Side side);

  // Showing a hidden window owns it anew (the main window's own window is
  // made afresh when its stay-on-top changes) and places it beside the
  // owner.
  void setVisible(bool visible) override;
  // After the owner's stay-on-top has changed: a shown window follows it
  // and stays where it is.
  void followOwner();

 protected:
  QtUi& ui_;
  QWidget* owner_;

 private:
  void placeBesideOwner();
  Side side_;
  bool keepPlace_ = false;
};

}  // namespace vellumar::ui
