#include "ui/factor_plot.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/picture_saving.h"
#include "ui/qt_ui.h"

namespace vellumar::ui {

namespace {

const QColor greenColour(0, 150, 0);
const QColor blueColour(30, 70, 220);
const QColor windowColour(255, 220, 120, 90);
const QColor neutralColour(70, 70, 70);
// The hollow marks are filled with the plot's background, so that a mark
// drawn over the used ones is seen whole.
const QColor hollowFill(Qt::white);
constexpr double usedMarkSize = 8;
constexpr double unusedMarkSize = 11;

QScatterSeries* scatter(const char* name, const QColor& colour, bool used) {
  auto* series = new QScatterSeries;
  series->setObjectName(name);
  series->setMarkerShape(used ? QScatterSeries::MarkerShapeCircle : QScatterSeries::MarkerShapeRotatedRectangle);
  series->setMarkerSize(used ? usedMarkSize : unusedMarkSize);
  series->setColor(used ? colour : hollowFill);
  series->setBorderColor(colour);
  series->setPen(QPen(colour, used ? 1.0 : 2.0));
  return series;
}

QLineSeries* line(const char* name, const QColor& colour, Qt::PenStyle style) {
  auto* series = new QLineSeries;
  series->setObjectName(name);
  series->setPen(QPen(colour, style == Qt::SolidLine ? 2 : 1, style));
  return series;
}

// The legend: each kind of mark once, the colours named once for both
// channels.
class PlotLegend : public QWidget {
 public:
  explicit PlotLegend(QWidget* parent) : QWidget(parent) {
    setObjectName("factorLegend");
    int width = margin;
    for (const Entry& entry : entries()) width += iconWidth(entry.icon) + iconGap + textWidth(entry.text) + entryGap;
    setMinimumSize(width, fontMetrics().height() + 10);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double middle = height() / 2.0;
    double x = margin;
    for (const Entry& entry : entries()) {
      drawIcon(p, entry.icon, x, middle);
      x += iconWidth(entry.icon) + iconGap;
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(QPointF(x, middle + fontMetrics().ascent() / 2.0 - 1), entry.text);
      x += textWidth(entry.text) + entryGap;
    }
  }

 private:
  enum class Icon { greenDisc, blueDisc, usedDisc, hollowDiamond, solidLine, dashedLine, shadedBox };
  struct Entry {
    Icon icon;
    QString text;
  };
  static constexpr int margin = 8, iconGap = 5, entryGap = 18;

  static std::vector<Entry> entries() {
    return {{Icon::greenDisc, "green factor"},
            {Icon::blueDisc, "blue factor"},
            {Icon::usedDisc, "used"},
            {Icon::hollowDiamond, "not used"},
            {Icon::solidLine, "average"},
            {Icon::dashedLine, QString::fromUtf8("\u00b1 1 StdDev")},
            {Icon::shadedBox, QString::fromUtf8("B \u2212 V window")}};
  }
  static int iconWidth(Icon icon) {
    switch (icon) {
      case Icon::hollowDiamond: return static_cast<int>(unusedMarkSize);
      case Icon::solidLine:
      case Icon::dashedLine: return 22;
      case Icon::shadedBox: return 16;
      default: return static_cast<int>(usedMarkSize);
    }
  }
  int textWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text); }

  static void drawIcon(QPainter& p, Icon icon, double x, double middle) {
    const double w = iconWidth(icon);
    switch (icon) {
      case Icon::greenDisc:
      case Icon::blueDisc:
      case Icon::usedDisc: {
        const QColor colour = icon == Icon::greenDisc ? greenColour : icon == Icon::blueDisc ? blueColour : neutralColour;
        p.setPen(QPen(colour, 1));
        p.setBrush(colour);
        p.drawEllipse(QPointF(x + w / 2, middle), w / 2, w / 2);
        break;
      }
      case Icon::hollowDiamond: {
        const double r = w / 2;
        const QPointF corners[] = {{x + r, middle - r}, {x + w, middle}, {x + r, middle + r}, {x, middle}};
        p.setPen(QPen(neutralColour, 2));
        p.setBrush(hollowFill);
        p.drawPolygon(corners, 4);
        break;
      }
      case Icon::solidLine:
      case Icon::dashedLine:
        p.setPen(icon == Icon::solidLine ? QPen(neutralColour, 2) : QPen(neutralColour, 1, Qt::DashLine));
        p.drawLine(QPointF(x, middle), QPointF(x + w, middle));
        break;
      case Icon::shadedBox:
        p.setPen(Qt::NoPen);
        p.setBrush(windowColour);
        p.drawRect(QRectF(x, middle - 6, w, 12));
        break;
    }
  }
};

// The step between round ticks: 1, 2 or 5 times a power of ten, the first
// at least `rough`.
double roundStep(double rough) {
  if (!(rough > 0) || !std::isfinite(rough)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= rough * (1 - 1e-9)) return m * power;
  return 10 * power;
}

}  // namespace

void setRoundTicks(QValueAxis& axis, double min, double max, int ticks, bool snap) {
  if (!(max > min)) max = min + 1;
  const double step = roundStep((max - min) / std::max(ticks, 1));
  if (snap) {
    min = std::floor(min / step + 1e-9) * step;
    max = std::ceil(max / step - 1e-9) * step;
  }
  // As many decimals as the step has: 0.05 two, 0.2 one, 5 none.
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  axis.setRange(min, max);
  axis.setTickType(QValueAxis::TicksDynamic);
  axis.setTickAnchor(0.0);
  axis.setTickInterval(step);
  axis.setMinorTickCount(0);
  axis.setLabelFormat(QString("%.%1f").arg(decimals));
}

FactorPlotWindow::FactorPlotWindow(QtUi& ui, QWidget* owner) : OwnedWindow(ui, owner, Side::right) {
  setObjectName("factorPlot");
  setWindowTitle("Factor Plot");
  setAttribute(Qt::WA_ShowWithoutActivating);
  chart_ = new QChart;
  chart_->setTitle(QString::fromUtf8("Colour factors of the stars against B \u2212 V"));
  // The legend below the chart names each mark once; the chart's own would
  // name every series.
  chart_->legend()->hide();

  sheet_ = new QWidget(this);
  sheet_->setObjectName("factorSheet");
  sheet_->setAutoFillBackground(true);
  QPalette paper = sheet_->palette();
  paper.setColor(QPalette::Window, Qt::white);
  paper.setColor(QPalette::WindowText, Qt::black);
  sheet_->setPalette(paper);
  result_ = new QLabel(sheet_);
  result_->setObjectName("factorResult");
  result_->setAlignment(Qt::AlignCenter);
  result_->setTextFormat(Qt::PlainText);
  QFont bold = result_->font();
  bold.setBold(true);
  result_->setFont(bold);
  view_ = new QChartView(chart_, sheet_);
  view_->setObjectName("factorChart");
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setMinimumSize(720, 460);
  auto* sheetLayout = new QVBoxLayout(sheet_);
  sheetLayout->setContentsMargins(6, 8, 6, 4);
  sheetLayout->setSpacing(2);
  sheetLayout->addWidget(result_);
  sheetLayout->addWidget(view_, 1);
  sheetLayout->addWidget(new PlotLegend(sheet_));

  save_ = new QPushButton(QString::fromUtf8("Save Picture\u2026"), this);
  save_->setObjectName("savePicture");
  connect(save_, &QPushButton::clicked, this, [this] {
    QtUi::MessageOwner messageOwner(ui_, this);
    savePicture(ui_, picture(), "Save the factor plot", "factor-plot.png");
  });

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sheet_, 1);
  layout->addLayout(bottom);
  draw(FactorPlotData{});
}

QPixmap FactorPlotWindow::picture() { return sheet_->grab(); }

void FactorPlotWindow::draw(const FactorPlotData& data) {
  chart_->removeAllSeries();
  for (QAbstractAxis* axis : chart_->axes()) {
    chart_->removeAxis(axis);
    delete axis;
  }

  auto* greenUsed = scatter("greenUsed", greenColour, true);
  auto* greenUnused = scatter("greenUnused", greenColour, false);
  auto* blueUsed = scatter("blueUsed", blueColour, true);
  auto* blueUnused = scatter("blueUnused", blueColour, false);
  double xMin = data.window.bvMin, xMax = data.window.bvMax;
  double yMin = INFINITY, yMax = -INFINITY;
  for (const FactorPoint& p : data.points) {
    (p.used ? greenUsed : greenUnused)->append(p.bv, p.green);
    (p.used ? blueUsed : blueUnused)->append(p.bv, p.blue);
    xMin = std::min(xMin, p.bv);
    xMax = std::max(xMax, p.bv);
    yMin = std::min({yMin, p.green, p.blue});
    yMax = std::max({yMax, p.green, p.blue});
  }
  if (!(xMax > xMin)) xMax = xMin + 0.1;
  if (!(yMax >= yMin)) yMin = yMax = 1.0;
  double xPad = 0.05 * (xMax - xMin);
  xMin -= xPad;
  xMax += xPad;
  double yPad = std::max(0.05, 0.08 * (yMax - yMin));
  yMin -= yPad;
  yMax += yPad;

  auto* xAxis = new QValueAxis;
  xAxis->setObjectName("bvAxis");
  xAxis->setTitleText(QString::fromUtf8("B \u2212 V"));
  setRoundTicks(*xAxis, xMin, xMax, 6, false);
  auto* yAxis = new QValueAxis;
  yAxis->setObjectName("factorAxis");
  yAxis->setTitleText("factor (red = 1)");
  // Whole intervals: the shading then spans the axis.
  setRoundTicks(*yAxis, yMin, yMax, 6, true);
  yMin = yAxis->min();
  yMax = yAxis->max();
  // The B - V window, shaded over the whole height.
  // The area series does not own its edges: they are its children.
  auto* window = new QAreaSeries;
  auto* lower = new QLineSeries(window);
  auto* upper = new QLineSeries(window);
  lower->append(data.window.bvMin, yMin);
  lower->append(data.window.bvMax, yMin);
  upper->append(data.window.bvMin, yMax);
  upper->append(data.window.bvMax, yMax);
  window->setUpperSeries(upper);
  window->setLowerSeries(lower);
  window->setObjectName("colourWindow");
  window->setColor(windowColour);
  window->setBorderColor(windowColour);

  std::vector<QAbstractSeries*> all = {window};
  auto levels = [&](const char* prefix, const std::optional<FactorSpread>& spread, const QColor& colour) {
    if (!spread) return;
    auto* mean = line((std::string(prefix) + "Mean").c_str(), colour, Qt::SolidLine);
    mean->append(xMin, spread->mean);
    mean->append(xMax, spread->mean);
    all.push_back(mean);
    if (!spread->stdDev) return;
    for (int sign : {-1, 1}) {
      double level = spread->mean + sign * *spread->stdDev;
      auto* band = line((std::string(prefix) + (sign < 0 ? "Low" : "High")).c_str(), colour, Qt::DashLine);
      band->append(xMin, level);
      band->append(xMax, level);
      all.push_back(band);
    }
  };
  levels("green", data.green, greenColour);
  levels("blue", data.blue, blueColour);
  // The unused marks last: drawn over the used ones, a star taken out is
  // seen wherever it lies.
  for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(greenUsed), static_cast<QAbstractSeries*>(blueUsed),
                             static_cast<QAbstractSeries*>(greenUnused), static_cast<QAbstractSeries*>(blueUnused)})
    all.push_back(s);

  chart_->addAxis(xAxis, Qt::AlignBottom);
  chart_->addAxis(yAxis, Qt::AlignLeft);
  for (QAbstractSeries* s : all) {
    chart_->addSeries(s);
    s->attachAxis(xAxis);
    s->attachAxis(yAxis);
  }
  result_->setText(QString::fromStdString(data.resultLine));
}

}  // namespace vellumar::ui
