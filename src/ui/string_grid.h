// The program's string grids (the star table StringGrid1, the calculator's
// StringGrid2): a QTableWidget whose grid lines are one line width wide at
// every screen scale. Qt's own grid pen is one logical pixel, which a
// fractional scale (125 %, 150 %) rasterises one or two device pixels wide
// from line to line, so that some lines look doubled; this grid draws each
// line max(1, floor(scale)) device pixels wide, in the device pixel(s) of the
// logical pixel Qt gives the line, and its cells keep exactly the room they
// have beside Qt's own grid.
#pragma once

#include <QColor>
#include <QTableWidget>

namespace vellumar::ui {

class StringGrid : public QTableWidget {
  Q_OBJECT
 public:
  StringGrid(int rows, int columns, QWidget* parent);

  // The colour the style gives table grid lines, which the lines are drawn in.
  QColor gridColour() const;
  // The width of each grid line in device pixels at the grid's scale.
  int gridLineWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vellumar::ui
