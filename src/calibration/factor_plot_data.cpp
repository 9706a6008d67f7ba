#include "calibration/factor_plot_data.h"

#include <cmath>

#include "core/number_text.h"

namespace vellumar {

namespace {

std::optional<FactorSpread> spread(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  double sum = 0;
  for (double v : values) sum += v;
  FactorSpread out;
  out.mean = sum / static_cast<double>(values.size());
  if (values.size() > 1) {
    double squares = 0;
    for (double v : values) squares += (v - out.mean) * (v - out.mean);
    out.stdDev = std::sqrt(squares / static_cast<double>(values.size() - 1));
  }
  return out;
}

}  // namespace

FactorPlotData factorPlotData(const CalibrationState& state, const Ui& ui) {
  FactorPlotData data;
  data.window = state.catalogue.colourWindow;
  const bool adjusted = ui.text(Control::nomadBtn) == "Turn NOMAD Adj OFF";
  const double greenMultiplier = adjusted ? state.results.greenNomadFactor : 1.0;
  const double blueMultiplier = adjusted ? state.results.blueNomadFactor : 1.0;
  std::vector<double> usedGreen, usedBlue;
  const int rows = ui.rowCount(Control::StringGrid1);
  for (int row = 1; row < rows; ++row) {
    std::string flag = ui.cell(Control::StringGrid1, 0, row);
    if (flag != "Yes" && flag != "No") continue;
    std::optional<double> green = parseDecimal(ui.cell(Control::StringGrid1, 2, row));
    std::optional<double> blue = parseDecimal(ui.cell(Control::StringGrid1, 3, row));
    std::optional<double> bv = parseDecimal(ui.cell(Control::StringGrid1, 5, row));
    if (!green || !blue || !bv) continue;
    FactorPoint point;
    point.row = row;
    point.bv = static_cast<float>(*bv);
    point.green = static_cast<float>(*green * greenMultiplier);
    point.blue = static_cast<float>(*blue * blueMultiplier);
    point.used = flag == "Yes";
    if (point.used) {
      usedGreen.push_back(point.green);
      usedBlue.push_back(point.blue);
    }
    data.points.push_back(point);
  }
  data.green = spread(usedGreen);
  data.blue = spread(usedBlue);
  return data;
}

}  // namespace vellumar
