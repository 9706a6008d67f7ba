#include "ui/factor_plot.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "ui/picture_saving.h"
#include "ui/qt_ui.h"

namespace vellumar::ui {

namespace {

const QColor greenColour(0, 150, 0);
const QColor blueColour(30, 70, 220);
const QColor windowColour(255, 220, 120, 90);

QScatterSeries* scatter(const char* name, const QString& title, const QColor& colour, bool filled) {
  auto* series = new QScatterSeries;
  series->setObjectName(name);
  series->setName(title);
  series->setMarkerShape(QScatterSeries::MarkerShapeCircle);
  series->setMarkerSize(filled ? 8 : 9);
  series->setColor(filled ? colour : QColor(Qt::transparent));
  series->setBorderColor(colour);
  series->setPen(QPen(colour, 1.5));
  return series;
}

QLineSeries* line(const char* name, const QString& title, const QColor& colour, Qt::PenStyle style) {
  auto* series = new QLineSeries;
  series->setObjectName(name);
  series->setName(title);
  series->setPen(QPen(colour, style == Qt::SolidLine ? 2 : 1, style));
  return series;
}

QString twoDecimals(double value) { return QString::fromStdString(std::string(trimBlanks(formatFixed(value, 4, 2)))); }

QString spreadText(const char* channel, const std::optional<FactorSpread>& spread) {
  if (!spread) return QString("%1: no star used").arg(channel);
  QString text = QString("%1 %2").arg(channel, twoDecimals(spread->mean));
  if (spread->stdDev) text += QString::fromUtf8(" \u00b1 ") + twoDecimals(*spread->stdDev);
  return text;
}

}  // namespace

FactorPlotWindow::FactorPlotWindow(QtUi& ui, QWidget* parent) : QWidget(parent, Qt::Window), ui_(ui) {
  setObjectName("factorPlot");
  setWindowTitle("Factor Plot");
  setAttribute(Qt::WA_ShowWithoutActivating);
  chart_ = new QChart;
  chart_->setTitle("Colour factors of the stars against B \u2212 V");
  chart_->legend()->setAlignment(Qt::AlignBottom);
  QFont legendFont = chart_->legend()->font();
  legendFont.setPointSizeF(legendFont.pointSizeF() * 0.85);
  chart_->legend()->setFont(legendFont);
  view_ = new QChartView(chart_, this);
  view_->setObjectName("factorChart");
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setMinimumSize(720, 460);
  summary_ = new QLabel(this);
  summary_->setObjectName("factorSummary");
  save_ = new QPushButton(QString::fromUtf8("Save Picture\u2026"), this);
  save_->setObjectName("savePicture");
  connect(save_, &QPushButton::clicked, this,
          [this] {
            QtUi::MessageOwner owner(ui_, this);
            savePicture(ui_, picture(), "Save the factor plot", "factor-plot.png");
          });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(summary_, 1);
  bottom->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addLayout(bottom);
  draw(FactorPlotData{});
}

QPixmap FactorPlotWindow::picture() { return view_->grab(); }

void FactorPlotWindow::draw(const FactorPlotData& data) {
  chart_->removeAllSeries();
  for (QAbstractAxis* axis : chart_->axes()) {
    chart_->removeAxis(axis);
    delete axis;
  }

  auto* greenUsed = scatter("greenUsed", "green", greenColour, true);
  auto* greenUnused = scatter("greenUnused", "green, not used", greenColour, false);
  auto* blueUsed = scatter("blueUsed", "blue", blueColour, true);
  auto* blueUnused = scatter("blueUnused", "blue, not used", blueColour, false);
  double xMin = data.window.bvMin, xMax = data.window.bvMax;
  double yMin = INFINITY, yMax = -INFINITY;
  for (const FactorPoint& p : data.points) {
    (p.used ? greenUsed : greenUnused)->append(p.bv, p.green);
    (p.used ? blueUsed : blueUnused)->append(p.bv, p.blue);
    xMin = std::min<double>(xMin, p.bv);
    xMax = std::max<double>(xMax, p.bv);
    yMin = std::min<double>({yMin, p.green, p.blue});
    yMax = std::max<double>({yMax, p.green, p.blue});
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
  xAxis->setTitleText("B \u2212 V");
  xAxis->setRange(xMin, xMax);
  xAxis->setLabelFormat("%.2f");
  auto* yAxis = new QValueAxis;
  yAxis->setObjectName("factorAxis");
  yAxis->setTitleText("factor (red = 1)");
  yAxis->setRange(yMin, yMax);
  yAxis->setLabelFormat("%.2f");
  // Round tick values; the shading then spans the rounded range.
  yAxis->applyNiceNumbers();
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
  window->setName("colour window");
  window->setColor(windowColour);
  window->setBorderColor(windowColour);

  std::vector<QAbstractSeries*> all = {window};
  auto levels = [&](const char* prefix, const QString& channel, const std::optional<FactorSpread>& spread,
                    const QColor& colour) {
    if (!spread) return;
    auto* mean = line((std::string(prefix) + "Mean").c_str(), channel + " avg", colour, Qt::SolidLine);
    mean->append(xMin, spread->mean);
    mean->append(xMax, spread->mean);
    all.push_back(mean);
    if (!spread->stdDev) return;
    for (int sign : {-1, 1}) {
      double level = spread->mean + sign * *spread->stdDev;
      auto* band = line((std::string(prefix) + (sign < 0 ? "Low" : "High")).c_str(),
                        channel + (sign < 0 ? " \u2212" : " +") + "1 StdDev", colour, Qt::DashLine);
      band->append(xMin, level);
      band->append(xMax, level);
      all.push_back(band);
    }
  };
  levels("green", "green", data.green, greenColour);
  levels("blue", "blue", data.blue, blueColour);
  for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(greenUnused), static_cast<QAbstractSeries*>(blueUnused),
                             static_cast<QAbstractSeries*>(greenUsed), static_cast<QAbstractSeries*>(blueUsed)})
    all.push_back(s);

  chart_->addAxis(xAxis, Qt::AlignBottom);
  chart_->addAxis(yAxis, Qt::AlignLeft);
  for (QAbstractSeries* s : all) {
    chart_->addSeries(s);
    s->attachAxis(xAxis);
    s->attachAxis(yAxis);
  }
  // Only the points and the averages in the legend; the band lines speak for
  // themselves beside their average.
  for (QLegendMarker* marker : chart_->legend()->markers()) {
    QString name = marker->series()->objectName();
    marker->setVisible(!name.endsWith("Low") && !name.endsWith("High"));
  }

  int used = 0;
  for (const FactorPoint& p : data.points) used += p.used ? 1 : 0;
  summary_->setText(QString("%1 stars, %2 used.   ").arg(data.points.size()).arg(used) +
                    spreadText("Green", data.green) + "   " + spreadText("Blue", data.blue));
}

}  // namespace vellumar::ui
