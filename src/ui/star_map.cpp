#include "ui/star_map.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/picture_saving.h"
#include "ui/qt_ui.h"

namespace vellumar::ui {

namespace {

// How close to a mark (view pixels) the pointer must be to point at it.
constexpr double pointingDistance = 7.0;
constexpr double markRadius = 5.0;
// A press that moves farther than this is a drag, not a click.
constexpr double dragDistance = 4.0;
constexpr double zoomPerNotch = 1.25;
constexpr double arrowLength = 42.0;

QColor markColour(StarMark mark) {
  switch (mark) {
    case StarMark::used:
      return QColor(60, 230, 60);
    case StarMark::unused:
      return QColor(255, 140, 0);
    case StarMark::saturated:
      return QColor(255, 60, 255);
    case StarMark::notFound:
      return QColor(170, 170, 170);
  }
  return Qt::white;
}

const char* markName(StarMark mark) {
  switch (mark) {
    case StarMark::used:
      return "used";
    case StarMark::unused:
      return "not used";
    case StarMark::saturated:
      return "saturated";
    case StarMark::notFound:
      return "not found";
  }
  return "";
}

// Each mark its own shape: a circle, a diamond, a square, a cross.
void drawMark(QPainter& painter, StarMark mark, const QPointF& at) {
  painter.setPen(QPen(markColour(mark), 1.5));
  painter.setBrush(Qt::NoBrush);
  const double r = markRadius;
  switch (mark) {
    case StarMark::used:
      painter.drawEllipse(at, r, r);
      break;
    case StarMark::unused: {
      const double d = r * 1.3;
      const QPointF corners[] = {at + QPointF(0, -d), at + QPointF(d, 0), at + QPointF(0, d),
                                 at + QPointF(-d, 0)};
      painter.drawPolygon(corners, 4);
      break;
    }
    case StarMark::saturated:
      painter.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
      break;
    case StarMark::notFound:
      painter.drawLine(at + QPointF(-3.5, -3.5), at + QPointF(3.5, 3.5));
      painter.drawLine(at + QPointF(-3.5, 3.5), at + QPointF(3.5, -3.5));
      break;
  }
}

// Text readable on any sky: dark outline, light letters.
void drawOutlinedText(QPainter& painter, const QPointF& at, const QString& text) {
  QPainterPath path;
  path.addText(at, painter.font(), text);
  painter.setPen(QPen(QColor(0, 0, 0, 200), 3));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.fillPath(path, Qt::white);
}

// A line with a dark edge under it, for the arrows and the scale bar.
void drawOutlinedLine(QPainter& painter, const QPointF& from, const QPointF& to, const QColor& colour) {
  painter.setPen(QPen(QColor(0, 0, 0, 200), 4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
  painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
}

// The scale bar's lengths to choose from, in arc seconds, with captions.
struct BarLength {
  double arcseconds;
  const char* caption;
};
constexpr BarLength barLengths[] = {
    {1, "1\u2033"},      {2, "2\u2033"},      {5, "5\u2033"},       {10, "10\u2033"},  {20, "20\u2033"},
    {30, "30\u2033"},    {60, "1\u2032"},     {120, "2\u2032"},     {300, "5\u2032"},  {600, "10\u2032"},
    {1200, "20\u2032"},  {1800, "30\u2032"},  {3600, "1\u00b0"},    {7200, "2\u00b0"}, {18000, "5\u00b0"},
    {36000, "10\u00b0"}, {72000, "20\u00b0"}, {180000, "50\u00b0"},
};

QRect availableArea(const QWidget* owner) {
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
}

}  // namespace

QSize starMapViewLimit(const QWidget* owner) {
  const QSize area = availableArea(owner).size();
  // Room for the window's frame, legend, row text and button.
  return {std::clamp(area.width() - 80, 200, 900), std::clamp(area.height() - 200, 150, 700)};
}

QSize starMapPictureLimit(const QWidget* owner) { return starMapViewLimit(owner) * 2; }

// --- the view ---

StarMapView::StarMapView(QWidget* parent) : QWidget(parent) {
  setObjectName("starMapView");
  setMouseTracking(true);
}

QSize StarMapView::sizeHint() const { return fitted_.isNull() ? QSize(400, 300) : fitted_.size(); }

void StarMapView::setContent(const MapPicture& picture, bool pictureChanged, std::vector<MapStar> stars,
                             int deadZone, std::optional<SkyOrientation> orientation, QSize viewSize) {
  // The same picture again (only the marks changed) keeps the user's zoom.
  const bool samePicture = !pictureChanged && !image_.isNull() && viewSize == viewSize_;
  stars_ = std::move(stars);
  deadZone_ = deadZone;
  orientation_ = orientation;
  if (!samePicture) {
    geometry_ = picture;
    viewSize_ = viewSize;
    image_ = QImage(std::max(picture.width, 1), std::max(picture.height, 1), QImage::Format_RGB888);
    image_.fill(Qt::black);
    if (picture.rgb.size() >= static_cast<size_t>(picture.width) * picture.height * 3)
      for (int32_t y = 0; y < picture.height; ++y)
        std::copy_n(picture.rgb.data() + static_cast<size_t>(y) * picture.width * 3, picture.width * 3,
                    image_.scanLine(y));
    geometry_.rgb = {};  // the picture's pixels are in image_ now
    const double fit = std::min(static_cast<double>(std::max(viewSize.width(), 1)) / image_.width(),
                                static_cast<double>(std::max(viewSize.height(), 1)) / image_.height());
    const QSize fittedSize(std::max(1, static_cast<int>(std::lround(image_.width() * fit))),
                           std::max(1, static_cast<int>(std::lround(image_.height() * fit))));
    fitted_ = image_.scaled(fittedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitScale_ = static_cast<double>(fittedSize.width()) / image_.width();
    zoom_ = 1;
    offset_ = {};
    setFixedSize(fittedSize);
  }
  clampOffset();
  chooseScaleBar();
  update();
}
double StarMapView::maxZoom() const {
  // Down to four view pixels per picture pixel.
  return std::max(4.0, 4.0 / fitScale_);
}

void StarMapView::zoomAbout(double zoom, const QPointF& anchor) {
  zoom = std::clamp(zoom, 1.0, maxZoom());
  // The picture point under the anchor stays under it.
  const QPointF picturePoint = (anchor + offset_) / scale();
  zoom_ = zoom;
  offset_ = picturePoint * scale() - anchor;
  clampOffset();
  chooseScaleBar();
  update();
}

void StarMapView::clampOffset() {
  const double maxX = std::max(0.0, image_.width() * scale() - width());
  const double maxY = std::max(0.0, image_.height() * scale() - height());
  offset_.setX(std::clamp(offset_.x(), 0.0, maxX));
  offset_.setY(std::clamp(offset_.y(), 0.0, maxY));
}

void StarMapView::highlightRow(int row) {
  highlighted_ = row;
  for (const MapStar& star : stars_) {
    if (row <= 0 || star.row != row) continue;
    const QPointF at = viewPosition(star.x, star.y);
    if (!rect().contains(at.toPoint())) {
      offset_ += at - QPointF(width() / 2.0, height() / 2.0);
      clampOffset();
    }
    break;
  }
  update();
}

QPointF StarMapView::viewPosition(double x, double y) const {
  const double step = std::max(geometry_.step, 1);
  const QPointF picturePoint((x + 0.5) / step, geometry_.height - (y + 0.5) / step);
  return picturePoint * scale() - offset_;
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

std::optional<QPointF> StarMapView::northOnScreen() const {
  // The picture's rows run up the screen: a row step is a step up.
  if (!orientation_) return std::nullopt;
  return QPointF(orientation_->northX, -orientation_->northY);
}

std::optional<QPointF> StarMapView::eastOnScreen() const {
  if (!orientation_) return std::nullopt;
  return QPointF(orientation_->eastX, -orientation_->eastY);
}

void StarMapView::chooseScaleBar() {
  scaleBarPixels_ = 0;
  scaleBarText_.clear();
  if (!orientation_ || !(orientation_->arcsecondsPerPixel > 0)) return;
  // View pixels per arc second.
  const double perArcsecond = scale() / std::max(geometry_.step, 1) / orientation_->arcsecondsPerPixel;
  // The longest round length within a fifth of the view's width.
  const double room = width() / 5.0;
  for (const BarLength& length : barLengths)
    if (length.arcseconds * perArcsecond <= room) {
      scaleBarPixels_ = length.arcseconds * perArcsecond;
      scaleBarText_ = QString::fromUtf8(length.caption);
    }
}

void StarMapView::drawOrientation(QPainter& painter) {
  QFont font = painter.font();
  font.setBold(true);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  if (std::optional<QPointF> north = northOnScreen(); north && eastOnScreen()) {
    const QPointF east = *eastOnScreen();
    // The arrows start from a point far enough from the corner that both
    // fit, whichever way they point.
    const QPointF origin(width() - arrowLength - metrics.height() - 8, arrowLength + metrics.height() + 8);
    for (auto [direction, name] : {std::pair{*north, "N"}, std::pair{east, "E"}}) {
      const QPointF tip = origin + direction * arrowLength;
      const QPointF back = -direction * 8;
      const QPointF side(-direction.y() * 4, direction.x() * 4);
      drawOutlinedLine(painter, origin, tip, Qt::white);
      drawOutlinedLine(painter, tip, tip + back + side, Qt::white);
      drawOutlinedLine(painter, tip, tip + back - side, Qt::white);
      const QPointF label = origin + direction * (arrowLength + metrics.height() * 0.7);
      const QString text = QString::fromLatin1(name);
      drawOutlinedText(painter,
                       label + QPointF(-metrics.horizontalAdvance(text) / 2, metrics.ascent() / 2 - 1), text);
    }
  }
  if (scaleBarPixels_ > 0) {
    const QPointF from(12, height() - 14);
    const QPointF to = from + QPointF(scaleBarPixels_, 0);
    drawOutlinedLine(painter, from, to, Qt::white);
    drawOutlinedLine(painter, from + QPointF(0, -4), from + QPointF(0, 4), Qt::white);
    drawOutlinedLine(painter, to + QPointF(0, -4), to + QPointF(0, 4), Qt::white);
    drawOutlinedText(
        painter, QPointF((from.x() + to.x() - metrics.horizontalAdvance(scaleBarText_)) / 2, from.y() - 8),
        scaleBarText_);
  }
}

void StarMapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (image_.isNull()) return;
  if (zoom_ == 1 && offset_.isNull()) {
    painter.drawImage(0, 0, fitted_);
  } else {
    // Smoothed while shrinking; the image's own pixels when magnified.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale() < 1);
    painter.drawImage(QRectF(-offset_, QSizeF(image_.size()) * scale()), image_);
  }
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
    if (!rect().adjusted(-20, -20, 20, 20).contains(at.toPoint())) continue;
    drawMark(painter, star.mark, at);
    if (highlighted_ > 0 && star.row == highlighted_) {
      painter.setPen(QPen(Qt::yellow, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(at, 2.2 * markRadius, 2.2 * markRadius);
      painter.drawLine(at + QPointF(-4 * markRadius, 0), at + QPointF(-2.6 * markRadius, 0));
      painter.drawLine(at + QPointF(4 * markRadius, 0), at + QPointF(2.6 * markRadius, 0));
      painter.drawLine(at + QPointF(0, -4 * markRadius), at + QPointF(0, -2.6 * markRadius));
      painter.drawLine(at + QPointF(0, 4 * markRadius), at + QPointF(0, 2.6 * markRadius));
    }
  }
  drawOrientation(painter);
}

void StarMapView::mouseMoveEvent(QMouseEvent* event) {
  if (pressedAt_ && (event->buttons() & Qt::LeftButton)) {
    const QPointF moved = event->position() - *pressedAt_;
    if (dragged_ || std::hypot(moved.x(), moved.y()) > dragDistance) {
      dragged_ = true;
      setCursor(Qt::ClosedHandCursor);
      offset_ = offsetAtPress_ - moved;
      clampOffset();
      update();
    }
    return;
  }
  int index = starAt(event->position());
  if (index >= 0) emit starPointed(index, false);
}

void StarMapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressedAt_ = event->position();
  offsetAtPress_ = offset_;
  dragged_ = false;
}

void StarMapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressedAt_) return;
  const bool click = !dragged_;
  pressedAt_.reset();
  dragged_ = false;
  unsetCursor();
  if (!click) return;
  int index = starAt(event->position());
  if (index >= 0) emit starPointed(index, true);
}

void StarMapView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  zoomAbout(zoom_ * std::pow(zoomPerNotch, notches), event->position());
  event->accept();
}

// --- the window ---

StarMapWindow::StarMapWindow(QtUi& ui, std::function<QString(int)> rowText, QWidget* owner)
    : OwnedWindow(ui, owner, Side::left), rowText_(std::move(rowText)) {
  setObjectName("starMap");
  setWindowTitle("Star Map");
  sheet_ = new QWidget(this);
  sheet_->setObjectName("starMapSheet");
  view_ = new StarMapView(sheet_);
  legend_ = new QLabel(sheet_);
  legend_->setObjectName("starMapLegend");
  legend_->setTextFormat(Qt::RichText);
  QString legend;
  for (StarMark mark : {StarMark::used, StarMark::unused, StarMark::saturated, StarMark::notFound}) {
    const char* glyph = mark == StarMark::used        ? "\u25cb"
                        : mark == StarMark::unused    ? "\u25c7"
                        : mark == StarMark::saturated ? "\u25a1"
                                                      : "\u00d7";
    legend += QString("<span style='color:%1; font-weight:bold'>%2</span> %3 &nbsp;&nbsp; ")
                  .arg(markColour(mark).darker(130).name(), QString::fromUtf8(glyph), markName(mark));
  }
  legend += "<span style='color:#0090c0'>- - -</span> dead-zone border";
  legend_->setText(legend);
  auto* sheetLayout = new QVBoxLayout(sheet_);
  sheetLayout->setContentsMargins(0, 0, 0, 0);
  sheetLayout->addWidget(view_, 0, Qt::AlignCenter);
  sheetLayout->addWidget(legend_);

  info_ = new QLabel(this);
  info_->setObjectName("starMapInfo");
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  info_->setFont(QFont("Monospace"));
  save_ = new QPushButton(QString::fromUtf8("Save Picture\u2026"), this);
  save_->setObjectName("savePicture");
  connect(save_, &QPushButton::clicked, this, [this] {
    QtUi::MessageOwner messageOwner(ui_, this);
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
  layout->addWidget(sheet_, 0, Qt::AlignCenter);
  layout->addLayout(bottom);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void StarMapWindow::setContent(const MapPicture& picture, bool pictureChanged, std::vector<MapStar> stars,
                               int deadZone, std::optional<SkyOrientation> orientation) {
  view_->setContent(picture, pictureChanged, std::move(stars), deadZone, orientation,
                    starMapViewLimit(owner_));
  info_->setText(view_->stars().empty() ? "No star table yet."
                                        : "Point at a star to see its row; the wheel zooms, a drag pans.");
}

void StarMapWindow::describe(int index) {
  const MapStar& star = view_->stars()[static_cast<size_t>(index)];
  if (star.row > 0)
    info_->setText(QString("Row %1 (%2): ").arg(star.row).arg(markName(star.mark)) + rowText_(star.row));
  else
    info_->setText(QString("Star at X %1, Y %2: %3")
                       .arg(star.x)
                       .arg(star.y)
                       .arg(star.mark == StarMark::saturated
                                ? "left out, its light is clipped"
                                : "not measured (crowded, too faint or not detected)"));
}

void StarMapWindow::showRow(int row) {
  view_->highlightRow(row);
  for (size_t i = 0; i < view_->stars().size(); ++i)
    if (view_->stars()[i].row == row) {
      describe(static_cast<int>(i));
      return;
    }
}

QPixmap StarMapWindow::picture() { return sheet_->grab(); }

}  // namespace vellumar::ui
