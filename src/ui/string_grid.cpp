#include "ui/string_grid.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace vellumar::ui {

namespace {

// Qt's table hands each cell its rectangle less the grid line on its right
// and bottom when it draws the grid itself; with the grid drawn here the
// cells get the same rectangles, so that texts and editors stand where they
// stood.
class CellBesideGrid : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, besideGrid(option), index);
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override {
    QStyledItemDelegate::updateEditorGeometry(editor, besideGrid(option), index);
  }

 private:
  static QStyleOptionViewItem besideGrid(const QStyleOptionViewItem& option) {
    QStyleOptionViewItem cell(option);
    cell.rect.adjust(0, 0, -1, -1);
    return cell;
  }
};

}  // namespace

StringGrid::StringGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {
  setShowGrid(false);
  setItemDelegate(new CellBesideGrid(this));
}

QColor StringGrid::gridColour() const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  return QColor::fromRgba(
      static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
}

int StringGrid::gridLineWidth() const {
  return std::max(1, static_cast<int>(std::floor(viewport()->devicePixelRatioF())));
}

void StringGrid::paintEvent(QPaintEvent* event) {
  QTableWidget::paintEvent(event);
  QPainter painter(viewport());
  // A cosmetic pen is as wide in device pixels as it says; centred on the
  // middle of a line's logical pixel, its device pixels lie within that
  // logical pixel whatever the scale.
  QPen pen(gridColour(), gridLineWidth(), Qt::SolidLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  const QHeaderView* columns = horizontalHeader();
  const QHeaderView* rows = verticalHeader();
  // The lines run from the middle of the first logical pixel to the middle
  // of the last one of the last column or row (the line drawn includes both
  // ends).
  const qreal right = columns->length() - columns->offset() - 0.5;
  const qreal bottom = rows->length() - rows->offset() - 0.5;
  auto across = [&](int y) { painter.drawLine(QLineF(0.5, y + 0.5, right, y + 0.5)); };
  auto down = [&](int x) { painter.drawLine(QLineF(x + 0.5, 0.5, x + 0.5, bottom)); };
  const QRect area = event->rect();
  for (int row = rows->visualIndexAt(area.top()); row >= 0 && row < rows->count(); ++row) {
    const int logical = rows->logicalIndex(row);
    if (rows->isSectionHidden(logical)) continue;
    const int top = rowViewportPosition(logical);
    if (top > area.bottom()) break;
    across(top + rowHeight(logical) - 1);
  }
  for (int column = 0; column < columns->count(); ++column) {
    const int logical = columns->logicalIndex(column);
    if (columns->isSectionHidden(logical)) continue;
    down(columnViewportPosition(logical) + columnWidth(logical) - 1);
  }
  // Some styles draw the first line too where no header stands before it.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  if (style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this)) {
    if (columns->isHidden() && rows->offset() == 0) across(0);
    if (rows->isHidden() && columns->offset() == 0) down(0);
  }
}

}  // namespace vellumar::ui
