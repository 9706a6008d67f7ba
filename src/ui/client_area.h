// The main window's client area. Its controls are placed for the default
// size (the window's size when it opens, and its smallest); a larger window
// gives its extra room to the controls that can use it, each as it was told
// to follow the area: a field grows wider, the column at the right moves
// along with the right edge, the star table grows both ways (more rows), a
// panel stays centred. At the default size every control stands exactly
// where it was placed.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace vellumar::ui {

class ClientArea : public QWidget {
  Q_OBJECT
 public:
  // How a control follows the area beyond its default size (one not told to
  // follow keeps its place and size).
  enum class Follow {
    widen,   // its right edge keeps its distance from the area's
    right,   // moves with the area's right edge
    grow,    // its right and bottom edges keep their distances from the area's
    centre,  // stays centred: left = (area width - width) / 2, top likewise
  };

  ClientArea(QSize defaultSize, QWidget* parent);

  QSize defaultSize() const { return defaultSize_; }
  // The room beyond the default size, never negative.
  QSize extra() const;

  // `control` (a child) follows the area from now on; its present geometry
  // is its place at the default size. Call while the area has that size.
  void follow(QWidget* control, Follow how);

  // Runs after the controls have followed a change of the area's size, with
  // the room beyond the default size (for what a control arranges inside
  // itself, such as the star table's columns).
  std::function<void(QSize extra)> afterFollowing;

  QSize sizeHint() const override { return defaultSize_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Follower {
    QPointer<QWidget> control;
    QRect atDefault;
    Follow how;
  };
  void place(const Follower& follower, QSize extra) const;

  QSize defaultSize_;
  std::vector<Follower> followers_;
};

}  // namespace vellumar::ui
