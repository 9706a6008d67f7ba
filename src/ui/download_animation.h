// The download animation shown on the download panel: a small looping
// picture sequence of our own, painted frame by frame (33 frames: a sheet of
// data travelling from a dish to a disk), driven by a timer while a
// download runs.
#pragma once

#include <QTimer>
#include <QWidget>

namespace vellumar::ui {

class DownloadAnimation : public QWidget {
  Q_OBJECT
 public:
  static constexpr int frameCount = 33;
  static constexpr int frameMilliseconds = 60;

  explicit DownloadAnimation(QWidget* parent = nullptr);

  // Starts at the first frame and loops; stopping leaves the last frame
  // shown, like an animation clip stopped at its end.
  void setAnimating(bool animating);
  bool animating() const { return timer_.isActive(); }
  int frame() const { return frame_; }

  QSize sizeHint() const override { return {96, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int frame_ = frameCount - 1;
};

}  // namespace vellumar::ui
