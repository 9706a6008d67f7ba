// The factor plot: the green and the blue factor of every star of the star
// table against its B - V (used stars filled, unused ones hollow), the
// averages of the used stars and their ±1 standard deviation as lines, and
// the B - V window of the run shaded. A window of its own, from ViewFiles ->
// "Factor Plot" and after every calibration; it is redrawn after every
// command of the main window, so it follows toggles, outlier removal and
// the NOMAD switch.
#pragma once

#include <QWidget>

#include "calibration/factor_plot_data.h"

class QLabel;
class QPushButton;

class QChartView;
class QChart;

namespace vellumar::ui {

class QtUi;

class FactorPlotWindow : public QWidget {
  Q_OBJECT
 public:
  FactorPlotWindow(QtUi& ui, QWidget* parent);

  // Draws the data anew.
  void draw(const FactorPlotData& data);
  // The window's picture as "Save Picture…" writes it.
  QPixmap picture();

  QChart* chart() const { return chart_; }

 private:
  QtUi& ui_;
  QChartView* view_ = nullptr;
  QChart* chart_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace vellumar::ui
