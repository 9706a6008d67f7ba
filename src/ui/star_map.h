// The star map: the image (the three channels calibrated with the factors
// in force, stretched, shrunk to the window) with a mark at every catalogue
// star placed on it — used, not used, saturated, not found — and the
// dead-zone border. Pointing at or clicking a mark shows its table row and
// selects it in the star table; selecting a table row shows its star.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "run/star_map_picture.h"
#include "run/table_stars.h"

class QLabel;
class QPushButton;

namespace vellumar::ui {

class QtUi;

// The picture with its marks, one picture pixel per screen pixel.
class StarMapView : public QWidget {
  Q_OBJECT
 public:
  explicit StarMapView(QWidget* parent);

  void setContent(const MapPicture& picture, std::vector<MapStar> stars, int deadZone);
  // Rings the star of the table row (0: none).
  void highlightRow(int row);
  int highlightedRow() const { return highlighted_; }
  // Where the star at image pixel (x, y) is drawn, in the view's pixels.
  QPointF viewPosition(int32_t x, int32_t y) const;
  const std::vector<MapStar>& stars() const { return stars_; }
  // The star whose mark lies within a few pixels of the point; -1 for none.
  int starAt(const QPointF& point) const;

 signals:
  // The mark of a star was pointed at (or clicked, `clicked` true).
  void starPointed(int index, bool clicked);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  QSize sizeHint() const override;

 private:
  QImage image_;
  MapPicture geometry_;
  std::vector<MapStar> stars_;
  int deadZone_ = 0;
  int highlighted_ = 0;
};

class StarMapWindow : public QWidget {
  Q_OBJECT
 public:
  // `rowText` gives the text shown for a table row.
  StarMapWindow(QtUi& ui, std::function<QString(int row)> rowText, QWidget* parent);

  void setContent(const MapPicture& picture, std::vector<MapStar> stars, int deadZone);
  // Shows the star of the table row and its row text.
  void showRow(int row);
  StarMapView* view() const { return view_; }
  QPixmap picture();

 signals:
  // A mark was pointed at or clicked: select its row in the table.
  void rowChosen(int row);

 private:
  void describe(int index);
  QtUi& ui_;
  std::function<QString(int)> rowText_;
  StarMapView* view_ = nullptr;
  QLabel* legend_ = nullptr;
  QLabel* info_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace vellumar::ui
