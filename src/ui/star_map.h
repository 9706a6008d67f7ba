// The star map: the image (the three channels calibrated with the factors
// in force, stretched, fitted to the window) with a mark at every catalogue
// star placed on it — used, not used, saturated, not found, each its own
// shape and colour — the dead-zone border, north and east arrows and a
// scale bar from the plate solution. The wheel zooms about the pointer, a
// drag pans. Pointing at or clicking a mark shows its table row and selects
// it in the star table; selecting a table row shows its star.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "run/sky_orientation.h"
#include "run/star_map_picture.h"
#include "run/table_stars.h"
#include "ui/owned_window.h"

class QLabel;
class QPushButton;

namespace vellumar::ui {

class QtUi;

// The largest picture the map is made from on the owner's screen (twice the
// largest view, so that zooming in shows the image's own pixels), and the
// largest view of it.
QSize starMapPictureLimit(const QWidget* owner);
QSize starMapViewLimit(const QWidget* owner);

// The picture with its marks, fitted to the view at zoom 1.
class StarMapView : public QWidget {
  Q_OBJECT
 public:
  explicit StarMapView(QWidget* parent);

  // The view takes `viewSize` at most, the picture's shape kept;
  // `pictureChanged` false (only the marks changed) keeps the user's zoom.
  void setContent(const MapPicture& picture, bool pictureChanged, std::vector<MapStar> stars, int deadZone,
                  std::optional<SkyOrientation> orientation, QSize viewSize);
  // Rings the star of the table row (0: none), panning a zoomed view to it
  // when it lies outside.
  void highlightRow(int row);
  int highlightedRow() const { return highlighted_; }
  // Where the middle of image pixel (x, y) (columns and rows as the star
  // table shows them) is drawn, in the view's pixels.
  QPointF viewPosition(double x, double y) const;
  const std::vector<MapStar>& stars() const { return stars_; }
  // The star whose mark lies within a few pixels of the point; -1 for none.
  int starAt(const QPointF& point) const;

  // Zoom 1 shows the whole picture; the wheel multiplies it by 1.25 a notch
  // about the pointer, up to maxZoom().
  double zoom() const { return zoom_; }
  double maxZoom() const;
  void zoomAbout(double zoom, const QPointF& anchor);
  // The arrows' directions on the screen (x right, y down), unit vectors;
  // nothing without a plate solution.
  std::optional<QPointF> northOnScreen() const;
  std::optional<QPointF> eastOnScreen() const;
  // The scale bar's length in view pixels and its caption ("5′"); empty
  // without a plate solution.
  double scaleBarPixels() const { return scaleBarPixels_; }
  QString scaleBarText() const { return scaleBarText_; }

 signals:
  // The mark of a star was pointed at (or clicked, `clicked` true).
  void starPointed(int index, bool clicked);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  QSize sizeHint() const override;

 private:
  // View pixels per picture pixel.
  double scale() const { return fitScale_ * zoom_; }
  void clampOffset();
  void chooseScaleBar();
  void drawOrientation(QPainter& painter);

  QImage image_;
  QImage fitted_;  // the picture smoothed to the view at zoom 1
  MapPicture geometry_;
  QSize viewSize_;
  std::vector<MapStar> stars_;
  std::optional<SkyOrientation> orientation_;
  int deadZone_ = 0;
  int highlighted_ = 0;
  double fitScale_ = 1;
  double zoom_ = 1;
  QPointF offset_;  // the view's top left in zoomed picture pixels
  // A press: where, and the offset then; a drag once it has moved.
  std::optional<QPointF> pressedAt_;
  QPointF offsetAtPress_;
  bool dragged_ = false;
  double scaleBarPixels_ = 0;
  QString scaleBarText_;
};

class StarMapWindow : public OwnedWindow {
  Q_OBJECT
 public:
  // `rowText` gives the text shown for a table row. Owned by `owner` (the
  // main window) as the program's other windows are, placed beside it.
  StarMapWindow(QtUi& ui, std::function<QString(int row)> rowText, QWidget* owner);

  // Shows a picture anew with its marks; the plate solution's orientation
  // (skyOrientation) gives the arrows and the scale bar; `pictureChanged`
  // false keeps the user's zoom.
  void setContent(const MapPicture& picture, bool pictureChanged, std::vector<MapStar> stars, int deadZone,
                  std::optional<SkyOrientation> orientation);
  // Shows the star of the table row and its row text.
  void showRow(int row);
  StarMapView* view() const { return view_; }
  // The picture "Save Picture…" writes: the map and its legend, without the
  // window's row text and button.
  QPixmap picture();

 signals:
  // A mark was pointed at or clicked: select its row in the table.
  void rowChosen(int row);

 private:
  void describe(int index);
  std::function<QString(int)> rowText_;
  QWidget* sheet_ = nullptr;
  StarMapView* view_ = nullptr;
  QLabel* legend_ = nullptr;
  QLabel* info_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace vellumar::ui
