#include "ui/star_map.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/picture_saving.h"
#include "ui/qt_ui.h"

namespace vellumar::ui {

namespace {

// How close to a mark (view pixels) the pointer must be to point at it.
constexpr double pointingDistance = 7.0;
constexpr double markRadius = 5.0;

QColor markColour(StarMark mark) {
  switch (mark) {
    case StarMark::used: return QColor(60, 230, 60);
    case StarMark::unused: return QColor(255, 140, 0);
    case StarMark::saturated: return QColor(255, 60, 255);
    case StarMark::notFound: return QColor(170, 170, 170);
  }
  return Qt::white;
}

const char* markName(StarMark mark) {
  switch (mark) {
    case StarMark::used: return "used";
    case StarMark::unused: return "not used";
    case StarMark::saturated: return "saturated";
    case StarMark::notFound: return "not found";
  }
  return "";
}

}  // namespace

StarMapView::StarMapView(QWidget* parent) : QWidget(parent) {
  setObjectName("starMapView");
  setMouseTracking(true);
}

QSize StarMapView::sizeHint() const {
  return image_.isNull() ? QSize(400, 300) : image_.size();
}

void StarMapView::setContent(const MapPicture& picture, std::vector<MapStar> stars, int deadZone) {
  geometry_ = picture;
  geometry_.rgb.clear();
  stars_ = std::move(stars);
  deadZone_ = deadZone;
  image_ = QImage(picture.width, picture.height, QImage::Format_RGB888);
  for (int32_t y = 0; y < picture.height; ++y)
    std::copy_n(picture.rgb.data() + static_cast<size_t>(y) * picture.width * 3, picture.width * 3,
                image_.scanLine(y));
  setFixedSize(std::max(picture.width, 1), std::max(picture.height, 1));
  update();
}

void StarMapView::highlightRow(int row) {
  highlighted_ = row;
  update();
}

QPointF StarMapView::viewPosition(int32_t x, int32_t y) const {
  double step = std::max(geometry_.step, 1);
  return {(x + 0.5) / step, geometry_.height - (y + 0.5) / step};
}

int StarMapView::starAt(const QPointF& point) const {
  int best = -1;
  double bestDistance = pointingDistance;
  for (size_t i = 0; i < stars_.size(); ++i) {
    QPointF d = viewPosition(stars_[i].x, stars_[i].y) - point;
    double distance = std::hypot(d.x(), d.y());
    if (distance <= bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void StarMapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (image_.isNull()) return;
  painter.drawImage(0, 0, image_);
  painter.setRenderHint(QPainter::Antialiasing);

  // The dead-zone border: stars outside the dashed frame are not measured.
  if (deadZone_ > 0 && geometry_.step > 0) {
    QPointF topLeft = viewPosition(deadZone_, geometry_.imageHeight - 1 - deadZone_);
    QPointF bottomRight = viewPosition(geometry_.imageWidth - 1 - deadZone_, deadZone_);
    painter.setPen(QPen(QColor(0, 200, 255), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(topLeft, bottomRight));
  }

  for (const MapStar& star : stars_) {
    QPointF at = viewPosition(star.x, star.y);
    QColor colour = markColour(star.mark);
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    switch (star.mark) {
      case StarMark::used:
      case StarMark::unused:
        painter.drawEllipse(at, markRadius, markRadius);
        break;
      case StarMark::saturated:
        painter.drawRect(QRectF(at.x() - markRadius, at.y() - markRadius, 2 * markRadius, 2 * markRadius));
        break;
      case StarMark::notFound:
        painter.drawLine(at + QPointF(-3, -3), at + QPointF(3, 3));
        painter.drawLine(at + QPointF(-3, 3), at + QPointF(3, -3));
        break;
    }
    if (highlighted_ > 0 && star.row == highlighted_) {
      painter.setPen(QPen(Qt::yellow, 2));
      painter.drawEllipse(at, 2.2 * markRadius, 2.2 * markRadius);
      painter.drawLine(at + QPointF(-4 * markRadius, 0), at + QPointF(-2.6 * markRadius, 0));
      painter.drawLine(at + QPointF(4 * markRadius, 0), at + QPointF(2.6 * markRadius, 0));
      painter.drawLine(at + QPointF(0, -4 * markRadius), at + QPointF(0, -2.6 * markRadius));
      painter.drawLine(at + QPointF(0, 4 * markRadius), at + QPointF(0, 2.6 * markRadius));
    }
  }
}

void StarMapView::mouseMoveEvent(QMouseEvent* event) {
  int index = starAt(event->position());
  if (index >= 0) emit starPointed(index, false);
}

void StarMapView::mousePressEvent(QMouseEvent* event) {
  int index = starAt(event->position());
  if (index >= 0) emit starPointed(index, true);
}

StarMapWindow::StarMapWindow(QtUi& ui, std::function<QString(int)> rowText, QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(ui), rowText_(std::move(rowText)) {
  setObjectName("starMap");
  setWindowTitle("Star Map");
  view_ = new StarMapView(this);
  legend_ = new QLabel(this);
  legend_->setTextFormat(Qt::RichText);
  QString legend;
  for (StarMark mark : {StarMark::used, StarMark::unused, StarMark::saturated, StarMark::notFound}) {
    const char* glyph = mark == StarMark::saturated ? "\u25a1" : mark == StarMark::notFound ? "\u00d7" : "\u25cb";
    legend += QString("<span style='color:%1; font-weight:bold'>%2</span> %3 &nbsp;&nbsp; ")
                  .arg(markColour(mark).darker(130).name(), QString::fromUtf8(glyph), markName(mark));
  }
  legend += "<span style='color:#0090c0'>- - -</span> dead-zone border";
  legend_->setText(legend);
  info_ = new QLabel(this);
  info_->setObjectName("starMapInfo");
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  info_->setFont(QFont("Monospace"));
  save_ = new QPushButton(QString::fromUtf8("Save Picture\u2026"), this);
  save_->setObjectName("savePicture");
  connect(save_, &QPushButton::clicked, this,
          [this] {
            QtUi::MessageOwner owner(ui_, this);
            savePicture(ui_, picture(), "Save the star map", "star-map.png");
          });
  connect(view_, &StarMapView::starPointed, this, [this](int index, bool) {
    describe(index);
    int row = view_->stars()[static_cast<size_t>(index)].row;
    if (row > 0) {
      view_->highlightRow(row);
      emit rowChosen(row);
    }
  });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(info_, 1);
  bottom->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 0, Qt::AlignCenter);
  layout->addWidget(legend_);
  layout->addLayout(bottom);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void StarMapWindow::setContent(const MapPicture& picture, std::vector<MapStar> stars, int deadZone) {
  view_->setContent(picture, std::move(stars), deadZone);
  info_->setText(view_->stars().empty() ? "No star table yet." : "Point at a star to see its row.");
}

void StarMapWindow::describe(int index) {
  const MapStar& star = view_->stars()[static_cast<size_t>(index)];
  if (star.row > 0)
    info_->setText(QString("Row %1 (%2): ").arg(star.row).arg(markName(star.mark)) + rowText_(star.row));
  else
    info_->setText(QString("Star at X %1, Y %2: not measured (crowded, too faint or not detected)")
                       .arg(star.x)
                       .arg(star.y));
}

void StarMapWindow::showRow(int row) {
  view_->highlightRow(row);
  for (size_t i = 0; i < view_->stars().size(); ++i)
    if (view_->stars()[i].row == row) {
      describe(static_cast<int>(i));
      return;
    }
}

QPixmap StarMapWindow::picture() { return grab(); }

}  // namespace vellumar::ui
