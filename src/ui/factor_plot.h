// The factor plot: the green and the blue factor of every star of the star
// table against its B - V (used stars filled circles, unused ones hollow
// diamonds drawn over them), the averages of the result and their ±1
// standard deviation as lines, and the B - V window of the run shaded; above
// it the result line, below it a legend that names each mark once. A window
// of its own, from ViewFiles -> "Factor Plot" and after every calibration;
// it is redrawn after every command of the main window, so it follows
// toggles, outlier removal and the NOMAD switch.
#pragma once

#include <QWidget>

#include "calibration/factor_plot_data.h"
#include "ui/owned_window.h"

class QLabel;
class QPushButton;

class QChartView;
class QChart;
class QValueAxis;

namespace vellumar::ui {

class QtUi;

// Ticks of a value axis at round values (multiples of 1, 2 or 5 times a
// power of ten, about `ticks` of them over [min, max]), labelled with as many
// decimals as the interval needs, so that every label is its grid line's
// value. `snap` widens the range to whole intervals first.
void setRoundTicks(QValueAxis& axis, double min, double max, int ticks, bool snap);

class FactorPlotWindow : public OwnedWindow {
  Q_OBJECT
 public:
  // A window of its own, owned by `owner` (the main window) as the program's
  // other windows are: above it, staying on top with it, never disabled with
  // it. Each showing places it beside the owner, inside the screen.
  FactorPlotWindow(QtUi& ui, QWidget* owner);

  // Draws the data anew.
  void draw(const FactorPlotData& data);
  // The picture "Save Picture…" writes: the result line, the chart and the
  // legend, without the window's button.
  QPixmap picture();

  QChart* chart() const { return chart_; }
  QChartView* chartView() const { return view_; }
  QLabel* resultLine() const { return result_; }

 private:
  QWidget* sheet_ = nullptr;
  QChartView* view_ = nullptr;
  QChart* chart_ = nullptr;
  QLabel* result_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace vellumar::ui
